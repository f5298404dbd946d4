#pragma once
// The rules of the alarm queue, without widgets: which objects are in alarm in the order
// they came, which one is shown, which alarms are not accepted yet, when the sound is due,
// how the accept button looks and which time each alarm has. The alarm panel only shows it.
#include <QDateTime>
#include <QList>
#include <QString>

class AlarmQueue {
 public:
  enum class Button {
    Disabled,  // nothing queued
    Blinking,  // the shown alarm is not accepted
    Steady     // the shown alarm is accepted
  };

  // The object is in an abnormal state of class `stateClass` (1 fault, 2 alarm, 3 fire).
  // Not queued yet: a new alarm, not accepted, with `now` as its time until its event comes.
  // Queued already: a state graver than the one queued, after the alarm was accepted (an
  // accepted fault or attention that turns to fire), is a new alarm of the object, not
  // accepted again, timed `now` until its event comes; any other is only noted. True when the object asks for attention anew. The shown alarm stays shown
  // (an empty queue shows the new one).
  bool Add(int rtoID, int stateClass, const QDateTime& now);
  // The object left the alarm; false when it was not queued. When it was the shown alarm,
  // the one that took its place is shown.
  bool Remove(int rtoID);
  // The server's accept of the object; false when it is not queued.
  bool Accept(int rtoID);
  // An event of the object, of class `eventClass`. An abnormal one: the first after it was
  // queued, or after the latest restore, is the alarm's own and gives the alarm its time.
  // One at least as grave as the queued state, after the alarm was accepted, is a new alarm
  // of the object (it tripped again, also while the workstation was away): not accepted
  // again, with the event's time. True then. A restore (class 0) of an alarm not accepted
  // leaves the time to the next abnormal event.
  bool EventAt(int rtoID, int eventClass, const QDateTime& when);
  // Shows the alarm `step` places on; false (nothing changes) outside the queue.
  bool Step(int step);

  int Count() const { return m_entries.size(); }
  int Unaccepted() const;
  bool Contains(int rtoID) const { return IndexOf(rtoID) >= 0; }
  bool IsAccepted(int rtoID) const;
  int Current() const;   // the shown object's id, 0 when the queue is empty
  int Position() const;  // the shown alarm's place counted from 1, 0 when empty
  QDateTime AlarmTime(int rtoID) const;
  // The sound plays while any queued alarm is not accepted.
  bool SoundWanted() const { return Unaccepted() > 0; }
  Button AcceptButton() const;
  // "position:count", or "0" when empty.
  QString Counter() const;

 private:
  struct Entry {
    int rtoID;
    int stateClass;
    bool accepted;
    QDateTime time;
    bool eventSeen;  // the time is that of the alarm's own event
  };
  int IndexOf(int rtoID) const;
  void Raise(Entry& entry, const QDateTime& when, bool eventSeen);

  QList<Entry> m_entries;
  int m_current = -1;  // index into m_entries, -1 when empty
};
