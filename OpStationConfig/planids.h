#pragma once
// Plan ids name the target of a plan reference and the plan that holds an object's
// icons, so every plan of a configuration needs an id of its own.
#include <QList>

class GraphPlan;

// One more than the highest id of the plans; 0 for none.
int NextPlanId(const QList<GraphPlan*>& plans);

// A plan that had to take another id.
struct RenumberedPlan {
  GraphPlan* plan;
  int oldId;
  GraphPlan* keptBy;  // the plan that kept the old id, or null
};

// Gives every plan whose id an earlier plan of the list already has a free id above all
// others. References to that id keep leading to the earlier plan, as a reader of the
// file that takes the first plan of an id has always shown them.
QList<RenumberedPlan> MendDuplicateIds(const QList<GraphPlan*>& plans);

// Gives `plans` the ids from `firstId` on, in order; their references among themselves
// follow them.
void RenumberPlans(const QList<GraphPlan*>& plans, int firstId);
