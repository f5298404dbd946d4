/*
 * Keeps a protected object's type, state and events. SetType derives the icon directory from the
 * type code. GetStateID turns the alarm, fault and fire classes into fixed display states.
 * SetLastEvent owns and replaces the last event and the last alarm-class event, and GetDataTime
 * takes its time from the last event.
 */
#include "rtoobject.h"

#include <QHash>
#include <utility>

#include "rtoevent.h"

namespace {

const char kTimeForm[] = "dd.MM.yy hh:mm:ss";
const char kUnknown[] = "Неизвестно";

QString DrawTypeOf(int type) {
  static const QHash<int, QString> kDrawTypes = {
      {1, "ALARM"},      {2, "PANIC"},       {3, "FIRE"},     {4, "TECHNO"}, {5, "EXECDEVICE"},
      {6, "ACCESSPOINT"}, {7, "TERMINAL"},   {8, "SLUICE"},   {9, "ASPT"},   {32, "ZONE"}};
  // A code not in the table gives ":/res"; for example, 32 gives "ZONE" and 10 gives ":/res".
  return kDrawTypes.value(type, ":/res");
}

}  // namespace

RTOObject::RTOObject() : RTOObject(QDateTime::currentDateTime()) {}

RTOObject::RTOObject(const QDateTime& created) : name(kUnknown), type(kUnknown), m_dTime(created) {}

// Here m_dTime stays invalid, so GetDataTime gives empty text until an event arrives.
RTOObject::RTOObject(QString typeText, QString nameText)
    : name(std::move(nameText)), type(std::move(typeText)) {}

RTOObject::~RTOObject() {
  delete m_lastEvent;
  delete m_alarmEvent;
}

void RTOObject::SetType(int typeCode) {
  m_type = typeCode;
  m_defaultFileName = "default.bmp";
  m_drawType = DrawTypeOf(typeCode);
}

QString RTOObject::GetName() const { return name; }
QString RTOObject::GetType() const { return type; }
int RTOObject::GetTypeID() const { return m_type; }
QString RTOObject::GetStateName() const { return stateFName; }
QString RTOObject::GetHWName() const { return "БЦП"; }
RTOEvent* RTOObject::GetAlarmEvent() const { return m_alarmEvent; }
void RTOObject::SetState(int state) { m_stateID = state; }
void RTOObject::SetStateID(int sid) { m_stateID = sid; }

int RTOObject::GetStateID() const {
  switch (stateType) {
    case kStateAlarm:
      return 260;
    case kStateFault:
      return 2;
    case kStateFire:
      return 4;
    default:
      return m_stateID;
  }
}

void RTOObject::SetLastEvent(int eventType, QString eventName, QString param, QDateTime dt) {
  delete m_lastEvent;
  m_lastEvent = new RTOEvent(eventName, param, dt);
  // An event of type 0 or below replaces only the last event; the alarm event keeps the older one.
  m_lastEventIsAlarm = eventType >= 1;
  if (m_lastEventIsAlarm) {
    delete m_alarmEvent;
    m_alarmEvent = new RTOEvent(eventName, param, dt);
  }
}

QString RTOObject::GetDataTime() const {
  return (m_lastEvent ? m_lastEvent->m_DateTime : m_dTime).toString(kTimeForm);
}

