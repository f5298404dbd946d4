/*
 * Owns every action in one list; each per-type query refills a second list that borrows the same
 * pointers.
 */
#include "rtoactions.h"

#include <algorithm>

#include "rtoaction.h"

RTOActions::~RTOActions() { qDeleteAll(m_rtoActionListAll); }

void RTOActions::AddAction(RTOAction* a) {
  if (a) m_rtoActionListAll.append(a);
}

void RTOActions::RemoveActionsOfType(int rtoType) {
  auto ofType = [rtoType](RTOAction* a) { return a->rtoType == rtoType; };
  m_rtoActionListForType.erase(
      std::remove_if(m_rtoActionListForType.begin(), m_rtoActionListForType.end(), ofType),
      m_rtoActionListForType.end());
  // The stable partition keeps the other types' order and moves this type's actions to the end, to
  // be freed and erased; the per-type list is purged first so it keeps no freed pointer.
  auto firstGone = std::stable_partition(m_rtoActionListAll.begin(), m_rtoActionListAll.end(),
                                         [&](RTOAction* a) { return !ofType(a); });
  qDeleteAll(firstGone, m_rtoActionListAll.end());
  m_rtoActionListAll.erase(firstGone, m_rtoActionListAll.end());
}

// The list is rebuilt on each call, so an earlier result changes under whoever holds it.
QList<RTOAction*>* RTOActions::GetActions(int rtoType) {
  m_rtoActionListForType.clear();
  for (RTOAction* a : m_rtoActionListAll)
    if (a->rtoType == rtoType) m_rtoActionListForType.append(a);
  return &m_rtoActionListForType;
}
