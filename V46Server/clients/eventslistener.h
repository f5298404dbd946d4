#pragma once
#include <QList>
#include <QSet>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <vector>

// One client's subscription: the objects whose events and states it receives.
struct EventsListener {
  long id = 0;                           // client connection id
  unsigned long mLastEventMessageId = 0; // number of the last saved event sent by replay
  QString loginName;                     // "Root", "Admin" or the operator's login
  QList<long> mRtoList;                  // subscribed object ids, in request order
  QSet<long> mRtoSet;                    // the same ids, for the lookup per event
  // Numbers of the events already sent on this connection, live or replayed: a replay
  // sends every saved event at most once per connection, whatever marks and object lists
  // the client sends in between. Kept sorted: live events come with rising numbers, so a
  // number is mostly appended, without an allocation per event.
  std::vector<uint32_t> mSentEventIds;

  bool Holds(long rtoId) const { return mRtoSet.contains(rtoId); }
  void SetObjects(const QList<long>& ids) {
    mRtoList = ids;
    mRtoSet = QSet<long>(ids.begin(), ids.end());
  }
  bool WasSent(uint32_t eventId) const {
    return std::binary_search(mSentEventIds.begin(), mSentEventIds.end(), eventId);
  }
  // Records a sent number. Numbers below the oldest saved event can never be replayed
  // again, so they are forgotten from time to time: the list stays about as long as the ring.
  void MarkSent(uint32_t eventId, uint32_t oldestSaved) {
    if (mSentEventIds.size() >= kForgetAt)
      mSentEventIds.erase(mSentEventIds.begin(),
                          std::lower_bound(mSentEventIds.begin(), mSentEventIds.end(), oldestSaved));
    if (mSentEventIds.empty() || mSentEventIds.back() < eventId) return mSentEventIds.push_back(eventId);
    const auto at = std::lower_bound(mSentEventIds.begin(), mSentEventIds.end(), eventId);
    if (*at != eventId) mSentEventIds.insert(at, eventId);
  }

 private:
  static constexpr size_t kForgetAt = 2048;
};
