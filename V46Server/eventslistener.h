#pragma once
#include <QList>
#include <QSet>
#include <QString>

// One client's subscription: the objects whose events and states it receives.
struct EventsListener {
  long id = 0;                           // client connection id
  unsigned long mLastEventMessageId = 0; // number of the last saved event sent by replay
  QString loginName;                     // "Root", "Admin" or the operator's login
  QList<long> mRtoList;                  // subscribed object ids, in request order
  QSet<long> mRtoSet;                    // the same ids, for the lookup per event

  bool Holds(long rtoId) const { return mRtoSet.contains(rtoId); }
  void SetObjects(const QList<long>& ids) {
    mRtoList = ids;
    mRtoSet = QSet<long>(ids.begin(), ids.end());
  }
};
