/*
 * Keeps plan ids distinct. NextPlanId finds one past the highest id. MendDuplicateIds moves later
 * duplicates above all ids. RenumberPlans hands out consecutive ids and remaps plan-reference
 * icons within the list.
 */
#include "planids.h"

#include <QHash>

#include "graphplan.h"
#include "visualizer.h"

int NextPlanId(const QList<GraphPlan*>& plans) {
  int next = 0;
  for (const GraphPlan* gp : plans) next = qMax(next, gp->planeID + 1);
  return next;
}

QList<RenumberedPlan> MendDuplicateIds(const QList<GraphPlan*>& plans) {
  QList<RenumberedPlan> mended;
  QHash<int, GraphPlan*> owner;
  int next = NextPlanId(plans);
  for (GraphPlan* gp : plans) {
    GraphPlan* first = owner.value(gp->planeID, nullptr);
    if (!first) {
      owner.insert(gp->planeID, gp);
      continue;
    }
    // The duplicate is recorded with its old id and the earlier owner before moving. For example,
    // ids 0,0,1 become 0,2,1.
    mended.append({gp, gp->planeID, first});
    gp->planeID = next++;
    owner.insert(gp->planeID, gp);
  }
  return mended;
}

void RenumberPlans(const QList<GraphPlan*>& plans, int firstId) {
  QHash<int, int> newId;
  for (GraphPlan* gp : plans) {
    newId.insert(gp->planeID, firstId);
    gp->planeID = firstId++;
  }
  for (GraphPlan* gp : plans)
    for (Visualizer* vis : *gp->GetVisualizers())
      if (vis->m_rtoObjID < 0 && newId.contains(vis->m_planID)) vis->m_planID = newId.value(vis->m_planID);
}
