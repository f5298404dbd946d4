#pragma once
// The rules of the alarm queue, without widgets: which objects are in alarm in the order
// they came, which one is shown, which alarms are not accepted yet, when the sound is due,
// how the accept button looks and which time each alarm has. The alarm panel only shows it.
//
// The graver alarm is shown first: an alarm that asks for attention is shown in place of an
// accepted one, or of one of a milder class (fire before intrusion before fault); behind one
// as grave and not accepted it waits. Within a class alarms come in order of arrival; the
// queue itself stays in that order, so the counter tells the place of the one shown.
//
// An alarm stays queued until it is accepted and its object is back in a normal state, in
// either order: one that was never accepted stays after its object is restored (marked
// restored, still sounding), so that an intrusion that opened and closed unseen is heard.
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

  // The object is in an abnormal state of class `stateType` (1 fault, 2 alarm, 3 fire).
  // Not queued yet: a new alarm, not accepted, with `now` as its time until its event comes.
  // Queued and restored: it is in alarm again, no longer restored, timed `now` unless an
  // event after the restore gave its time. Queued otherwise: a state graver than the one
  // queued is what the alarm is now (a fault or attention that turns to fire), timed by its
  // own event (`now` until that comes); after the alarm was accepted it is a new alarm of
  // the object, not accepted again. Any other state is only noted. True when the object
  // asks for attention anew. An alarm that asks anew, or turns graver, is shown by the rule
  // above.
  bool Add(int rtoID, int stateType, const QDateTime& now);
  // The object is back in a normal state; false when it was not queued. An accepted alarm
  // leaves the queue (when it was the shown one, the one that took its place is shown, or
  // a graver one not accepted); one not accepted stays, restored, until it is accepted.
  bool Restore(int rtoID);
  // The operator asked here for the accept of the shown alarm. It stays asked for until the
  // server's accept of it comes, or the alarm leaves the queue.
  void AcceptAsked();
  bool IsAcceptAsked(int rtoID) const { return rtoID != 0 && rtoID == m_acceptAsked; }
  // The alarms whose accept the operator asked for here and the server has not confirmed,
  // still not accepted: to be sent again once the connection is back.
  QList<int> AcceptsUnconfirmed() const;
  // The server's accept of the object; false when it is not queued. A restored alarm
  // leaves the queue. The accept that the operator asked for here of the alarm still shown
  // shows the next alarm not accepted of the gravest class left, if any, so the operator
  // sees which one still sounds; an accept from elsewhere moves nothing.
  bool Accept(int rtoID);
  // An event of the object, of class `eventClass`. An abnormal one: the first after it was
  // queued, or after the latest restore, is the alarm's own and gives the alarm its time;
  // so does a later one graver than the one that gave it (the fire of a detector in fault).
  // One at least as grave as the queued state, after the alarm was accepted, is a new alarm
  // of the object (it tripped again, also while the workstation was away): not accepted
  // again, with the event's time. A restore (class 0) of an alarm not accepted leaves the
  // time to the next abnormal event.
  // `away`: the server sends it for the time the workstation was away (after a lost
  // connection). An abnormal one of an object not queued, whose state is normal then, is an
  // alarm raised meanwhile: queued, not accepted, restored, with the event's time.
  // True when the object asks for attention anew.
  bool EventAt(int rtoID, int eventClass, const QDateTime& when, bool away = false);
  // The alarm leaves the queue whatever its state (the server no longer holds its object:
  // it can be neither accepted nor restored); false when it was not queued.
  bool Remove(int rtoID);
  // An accept asked for here is no longer to be sent (its id names another object now);
  // true when one waited for the server's confirmation.
  bool ForgetAccept(int rtoID);
  // Shows the alarm `step` places on; false (nothing changes) outside the queue.
  bool Step(int step);

  int Count() const { return m_entries.size(); }
  int Unaccepted() const;
  bool Contains(int rtoID) const { return IndexOf(rtoID) >= 0; }
  bool IsAccepted(int rtoID) const;
  // Queued, not accepted, and its object back in a normal state.
  bool IsRestored(int rtoID) const;
  int Current() const;   // the shown object's id, 0 when the queue is empty
  int Position() const;  // the shown alarm's place counted from 1, 0 when empty
  QDateTime AlarmTime(int rtoID) const;
  // What the alarm is (1 fault, 2 alarm, 3 fire): the gravest class its states and events
  // reached since it was raised, or raised anew after its accept; kept after its object is
  // restored, so that a restored fire is still a fire. 0 when not queued.
  int AlarmClass(int rtoID) const;
  // The alarm's time is that of an event of it (not of the state's arrival).
  bool HasEventTime(int rtoID) const;
  // The sound plays while any queued alarm is not accepted.
  bool SoundWanted() const { return Unaccepted() > 0; }
  Button AcceptButton() const;
  // "position:count", or "0" when empty.
  QString Counter() const;

 private:
  struct Entry {
    int rtoID;
    int stateType;
    bool accepted;
    QDateTime time;
    bool eventSeen;  // the time is that of the alarm's own event
    bool restored;   // the object is back in a normal state (only while not accepted)
    int timeClass;   // the class of the event or state that gave the time
    int alarmClass;  // what the alarm is (AlarmClass)
  };
  int IndexOf(int rtoID) const;
  // A new alarm of a queued object, of class `alarmClass`, not accepted.
  void Raise(Entry& entry, const QDateTime& when, bool eventSeen, int timeClass, int alarmClass);
  // Appends a new alarm, not accepted; `restored`: its object is normal again.
  void Append(int rtoID, int stateType, const QDateTime& when, bool eventSeen, bool restored);
  // The alarm at `index` asks for attention anew, or turned graver: shown in place of an
  // accepted one or of a milder one.
  void ShowIfDue(int index);
  void RemoveAt(int index);
  // The gravest class of the alarms not accepted; 0 when every one is accepted.
  int GravestUnaccepted() const;
  // Shows the first alarm not accepted of the gravest class from `from` on, round the
  // queue; none: no change.
  void ShowUnacceptedFrom(int from);

  QList<Entry> m_entries;
  int m_current = -1;  // index into m_entries, -1 when empty
  int m_acceptAsked = 0;  // the object whose accept the operator asked for here
  QList<int> m_acceptsUnconfirmed;  // asked for here, no accept from the server yet
};
