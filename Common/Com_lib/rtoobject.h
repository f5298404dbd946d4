#pragma once
// A protected object as received from the server, with its state, its last event and its
// last alarm-class event. Created by the connector's dispatcher; the program owns it.
#include <QDateTime>
#include <QList>
#include <QString>

#include "statetype.h"

class RTOEvent;
class Visualizer;

class RTOObject {
 public:
  RTOObject();
  // As the default constructor, with the creation time given: the objects of one reply
  // share it (reading the clock costs more than building an object).
  explicit RTOObject(const QDateTime& created);
  RTOObject(QString type, QString name);
  ~RTOObject();
  RTOObject(const RTOObject&) = delete;
  RTOObject& operator=(const RTOObject&) = delete;

  // Type code, icon file name and the icon directory of the type ("ALARM", "ZONE", ...).
  void SetType(int type);
  QString GetName() const;
  QString GetType() const;  // the shown type text
  int GetTypeID() const;    // the type code
  QString GetStateName() const;  // the state's shown name
  QString GetHWName() const;     // the kind of the parent device, "БЦП"
  RTOEvent* GetAlarmEvent() const;
  void SetState(int state);
  void SetStateID(int sid);
  // The state id to show: alarm, fault and fire classes map to their display states.
  int GetStateID() const;
  // Replaces the last event; an event of class 1 or higher also replaces the alarm event.
  void SetLastEvent(int type, QString name, QString param, QDateTime dt);
  // "dd.MM.yy hh:mm:ss" of the last event, or of the creation time without one.
  QString GetDataTime() const;

  int m_rowInTable = -1;
  QString name;
  QString type;
  QString stateName;
  QString stateFName;
  int m_PlaneID = -1;
  QString hwNumber;
  QString tcoID;  // "RTO"."TCO_ID": the controller and the detector number, empty for a zone
  int stateType = 0;
  // The object list that built it carried a state ("RtoState"."RtoStateId" not empty);
  // zones are listed without one.
  bool stateReported = false;
  int m_ID = 0;
  QString m_drawType;
  QString m_defaultFileName;
  QList<Visualizer*> m_Visualizers;  // not owned
  int m_type = 0;
  int m_stateID = 0;
  QDateTime m_dTime;
  RTOEvent* m_lastEvent = nullptr;   // owned
  RTOEvent* m_alarmEvent = nullptr;  // owned
  // The newest event is the alarm event: an alarm whose state comes after it (replayed
  // after an outage, before the states asked for again) takes its time from it.
  bool m_lastEventIsAlarm = false;
};
