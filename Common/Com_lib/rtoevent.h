#pragma once
// One event of an object as the client programs keep it: its shown name, parameter text
// and time.
#include <QDateTime>
#include <QString>

class RTOEvent {
 public:
  RTOEvent(QString name, QString param, QDateTime dt);

  QString m_Name;
  QString m_Param;
  QDateTime m_DateTime;
};
