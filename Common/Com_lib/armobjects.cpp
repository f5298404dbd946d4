#include "armobjects.h"

#include "rtoobject.h"
#include "serverconnector.h"

RTOObject* ArmObjects::GetRTOByID(long id) const { return m_byID.value(id, nullptr); }

RTOObject* ArmObjects::GetRTOByTableRow(int row) const {
  for (RTOObject* oo : m_rtoObjects)
    if (oo->m_rowInTable == row) return oo;
  return nullptr;
}

void ArmObjects::IndexObject(RTOObject* oo) {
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
  if (m_byID.value(oo->m_ID) != oo) return;
  m_byID.remove(oo->m_ID);
  for (RTOObject* other : m_rtoObjects)
    if (other->m_ID == oo->m_ID) {
      m_byID.insert(oo->m_ID, other);
      break;
    }
}

void ArmObjects::LoadObjects(ServerConnector* sc) {
  if (!sc) return;
  for (RTOObject* oo : sc->GetRTOList()) AddObject(oo);
}

void ArmObjects::LoadObjects() {
  struct Sample {
    const char* type;
    const char* name;
    int typeCode;
  };
  static const Sample kSamples[] = {{"Охранный ШС", "ШС1", 1},
                                    {"Зона", "Зона 1", 32},
                                    {"Пожарный ШС", "ШС2", 3},
                                    {"Точка доступа", "ТД", 6}};
  int row = 0;
  for (const Sample& s : kSamples) {
    auto* oo = new RTOObject(s.type, s.name);
    oo->SetType(s.typeCode);
    oo->m_ID = row + 1;
    oo->m_rowInTable = row++;
    AddObject(oo);
  }
}

void ArmObjects::AddAlarm(long id) {
  if (RTOObject* oo = GetRTOByID(id)) m_alarmedObjects.append(oo);
}

void ArmObjects::RemoveAlarm(long id) {
  for (int i = 0; i < m_alarmedObjects.size(); ++i)
    if (m_alarmedObjects[i]->m_ID == id) {
      m_alarmedObjects.removeAt(i);
      return;
    }
}

RTOObject* ArmObjects::GetLastAlarm() const {
  return m_alarmedObjects.isEmpty() ? nullptr : m_alarmedObjects.last();
}
