/*
 * Keeps the objects in use in list order, with an id index that points at the first listed object
 * of each id; the methods that change the list update the index with it.
 */
#include "armobjects.h"

#include "rtoobject.h"

RTOObject* ArmObjects::GetRTOByID(long id) const { return m_byID.value(id, nullptr); }

RTOObject* ArmObjects::GetRTOByTableRow(int row) const {
  for (RTOObject* oo : m_rtoObjects)
    if (oo->m_rowInTable == row) return oo;
  return nullptr;
}

void ArmObjects::IndexObject(RTOObject* oo) {
  // An id already indexed keeps its earlier object, so the first listed object with that id stays
  // the one found.
  if (!m_byID.contains(oo->m_ID)) m_byID.insert(oo->m_ID, oo);
}

void ArmObjects::ReindexObjects() {
  m_byID.clear();
  for (RTOObject* oo : m_rtoObjects) IndexObject(oo);
}

void ArmObjects::AddUsingObject(RTOObject* oo) {
  if (!oo || m_byID.contains(oo->m_ID)) return;
  AddObject(oo);
}

void ArmObjects::AddObject(RTOObject* oo) {
  if (!oo) return;
  m_rtoObjects.append(oo);
  IndexObject(oo);
}

void ArmObjects::RemoveUsingObject(RTOObject* oo) {
  if (!oo || !m_rtoObjects.removeOne(oo)) return;
  // Removing a duplicate leaves the index alone; removing the indexed object hands its id to the
  // next listed object with the same id, if there is one.
  if (m_byID.value(oo->m_ID) != oo) return;
  m_byID.remove(oo->m_ID);
  for (RTOObject* other : m_rtoObjects)
    if (other->m_ID == oo->m_ID) {
      m_byID.insert(oo->m_ID, other);
      break;
    }
}
