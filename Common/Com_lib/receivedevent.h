#pragma once
// One event pushed by the server (ID_RTO_EVENT), as the connector hands it on.
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

struct ReceivedEvent {
  int rtoID = 0;
  int evID = 0;
  int eventType = 0;
  QString name;     // "Event"."FriendlyName"
  QString date;
  QString time;     // as sent, a trailing blank included
  QString param;    // "EventParametrs"
  QString rtoName;  // "RTO"."FriendlyName"

  // The fields in the order above.
  QList<QVariant> Fields() const { return {rtoID, evID, eventType, name, date, time, param, rtoName}; }
};
Q_DECLARE_METATYPE(ReceivedEvent)
