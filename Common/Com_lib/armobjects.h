#pragma once
// The program's list of objects in use. It owns none of them.
// Lookups by id go through an index: pushed states arrive for every object on every change.
#include <QHash>
#include <QList>

class RTOObject;

class ArmObjects {
 public:
  ArmObjects() = default;
  ArmObjects(const ArmObjects&) = delete;
  ArmObjects& operator=(const ArmObjects&) = delete;

  // The first listed object with that id, or null.
  RTOObject* GetRTOByID(long id) const;
  // The first listed object shown in that row of the configurator's table, or null.
  RTOObject* GetRTOByTableRow(int row) const;
  // Appends unless null or an object with the same id is listed.
  void AddUsingObject(RTOObject* oo);
  // Appends without any test.
  void AddObject(RTOObject* oo);
  // Removes the first occurrence of the pointer; null is ignored.
  void RemoveUsingObject(RTOObject* oo);
  // Call after changing the m_ID of a listed object, so lookups find it under the new id.
  void ReindexObjects();

  QList<RTOObject*> m_rtoObjects;

 private:
  void IndexObject(RTOObject* oo);
  QHash<long, RTOObject*> m_byID;  // first listed object of each id
};
