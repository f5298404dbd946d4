#pragma once
// One action that an object type offers (arm, disarm, reset ...).
#include <QString>

class RTOAction {
 public:
  RTOAction(int id, int rType, QString name);

  int ID;
  int rtoType;
  QString m_name;
};
