/*
 * Keeps the alarm queue as a list of entries in order of arrival, with m_current as the index of
 * the shown one. Every lookup by object id is a linear search. Add, EventAt, Restore, Accept and
 * Remove change one entry and then move m_current only through three helpers: ShowIfDue for one
 * entry that asks anew or turns graver, RemoveAt to keep the index valid after a removal, and
 * ShowUnacceptedFrom to search round the queue for the gravest alarm not accepted. Accepts asked
 * for here are held in m_acceptsUnconfirmed until the server's accept or the entry's removal drops
 * them.
 */
#include "alarmqueue.h"

// Returns -1 when the id is not queued, and every caller reads that as "not queued".
int AlarmQueue::IndexOf(int rtoID) const {
  for (int i = 0; i < m_entries.size(); ++i)
    if (m_entries[i].rtoID == rtoID) return i;
  return -1;
}

// Leaves stateType and restored as they are. It is only called on accepted entries, and those are
// never restored, because Restore removes an accepted entry instead of marking it.
void AlarmQueue::Raise(Entry& entry, const QDateTime& when, bool eventSeen, int timeClass, int alarmClass) {
  entry.accepted = false;
  entry.alarmClass = alarmClass;
  entry.time = when;
  entry.eventSeen = eventSeen;
  entry.timeClass = timeClass;
}

void AlarmQueue::Append(int rtoID, int stateType, const QDateTime& when, bool eventSeen, bool restored) {
  // timeClass is the state's class only when the time came from an event; otherwise it is 0, so
  // the first abnormal event of any class still owns the time in EventAt.
  m_entries.append(Entry{rtoID, stateType, false, when, eventSeen, restored, eventSeen ? stateType : 0, stateType});
  ShowIfDue(m_entries.size() - 1);
}

// Behind one still not accepted, as grave or graver, an alarm waits (the counter and the
// blinking button tell of it): a fire never waits behind an intrusion.
void AlarmQueue::ShowIfDue(int index) {
  // An alarm of equal class does not replace a shown one that is not accepted: with a fire (3)
  // shown and not accepted, a second fire waits; an alarm (2) arriving while a fault (1) is shown
  // replaces it.
  if (m_current < 0 || m_entries[m_current].accepted || m_entries[index].alarmClass > m_entries[m_current].alarmClass)
    m_current = index;
}

void AlarmQueue::RemoveAt(int index) {
  // Taken before the removal, because afterwards m_current may point at another entry.
  const bool shownLeaves = index == m_current;
  m_acceptsUnconfirmed.removeAll(m_entries[index].rtoID);
  m_entries.removeAt(index);
  if (m_entries.isEmpty()) {
    m_current = -1;
    return;
  }
  // The entries after the removed one move down by one, so a shown one beyond it is still the same
  // alarm.
  if (index < m_current) --m_current;
  // If the shown entry was removed, its successor now sits at the same index and becomes shown; if
  // it was the last one, the index is clamped. Example: removing shown index 2 of 3 leaves size 2,
  // so m_current becomes 1.
  m_current = qMin(m_current, m_entries.size() - 1);
  // The successor stays shown unless an unaccepted alarm is graver: a fault that slides into place
  // while a fire waits makes the search pick the fire. When every alarm is accepted the gravest is
  // 0, so nothing moves.
  if (shownLeaves && GravestUnaccepted() > m_entries[m_current].alarmClass) ShowUnacceptedFrom(m_current);
}

int AlarmQueue::GravestUnaccepted() const {
  int gravest = 0;
  for (const Entry& e : m_entries)
    if (!e.accepted) gravest = qMax(gravest, e.alarmClass);
  return gravest;
}

bool AlarmQueue::Add(int rtoID, int stateType, const QDateTime& now) {
  const int index = IndexOf(rtoID);
  if (index < 0) {
    Append(rtoID, stateType, now, false, false);
    return true;
  }
  Entry& entry = m_entries[index];
  // A restored entry is never accepted. alarmClass only grows, so a restored fire that comes back
  // as a fault stays a fire.
  if (entry.restored) {
    entry.restored = false;
    entry.stateType = stateType;
    entry.alarmClass = qMax(entry.alarmClass, stateType);
    // An away event after the restore may already have given the time (eventSeen); otherwise the
    // return to alarm is timed now.
    if (!entry.eventSeen) entry.time = now;
    ShowIfDue(index);
    return true;
  }
  // stateType follows every state, milder ones too, so graver is judged against the latest state
  // and not against the alarm's class.
  const bool graver = stateType > entry.stateType;
  entry.stateType = stateType;
  if (!graver) return false;
  if (entry.accepted) {
    // eventSeen is false and timeClass is the state's class, so only a later event at least that
    // grave can take over the time.
    Raise(entry, now, false, stateType, stateType);
    ShowIfDue(index);
    return true;
  }
  // Not accepted yet: still one alarm, but what it has become, timed by that state's event
  // when it came first.
  entry.alarmClass = qMax(entry.alarmClass, stateType);
  ShowIfDue(index);
  // Example: a fault (timeClass 1) turning to fire (3) is timed now until a fire event comes. If
  // the fire event came before this state, timeClass is already 3 and its time is kept.
  if (entry.timeClass < stateType) {
    entry.time = now;
    entry.eventSeen = false;
    entry.timeClass = stateType;
  }
  // Returns false even when ShowIfDue moved the panel, because the alarm already sounds.
  return false;
}

bool AlarmQueue::Restore(int rtoID) {
  const int index = IndexOf(rtoID);
  if (index < 0) return false;
  Entry& entry = m_entries[index];
  if (entry.accepted) {
    RemoveAt(index);
  } else {
    entry.restored = true;  // still what it was (alarmClass): a restored fire is a fire
    entry.eventSeen = false;  // the next alarm event is a new alarm's
    entry.timeClass = 0;
  }
  return true;
}

void AlarmQueue::AcceptAsked() {
  m_acceptAsked = Current();
  // Current() is 0 on an empty queue, and 0 is never added to the list.
  if (m_acceptAsked != 0 && !m_acceptsUnconfirmed.contains(m_acceptAsked)) m_acceptsUnconfirmed.append(m_acceptAsked);
}

QList<int> AlarmQueue::AcceptsUnconfirmed() const {
  QList<int> ids;
  // Ids leave the list on removal and on accept, but AcceptAsked may add an alarm that was already
  // accepted; this filter keeps such an id from being sent again.
  for (int id : m_acceptsUnconfirmed)
    if (Contains(id) && !IsAccepted(id)) ids.append(id);
  return ids;
}

bool AlarmQueue::Accept(int rtoID) {
  const int index = IndexOf(rtoID);
  if (index < 0) return false;
  m_acceptsUnconfirmed.removeAll(rtoID);
  // Computed before m_acceptAsked is cleared and before the entry may be removed, since both
  // change what this test would see.
  const bool askedHereAndShown = IsAcceptAsked(rtoID) && index == m_current;
  if (IsAcceptAsked(rtoID)) m_acceptAsked = 0;
  const bool leaves = m_entries[index].restored;
  if (leaves) RemoveAt(index);
  else m_entries[index].accepted = true;
  // After a removal the next entry already sits at `index`; after marking accepted, the search
  // starts one further on. index + 1 may equal the size, and the modulo below wraps it to 0.
  if (askedHereAndShown && !m_entries.isEmpty()) ShowUnacceptedFrom(leaves ? index : index + 1);
  return true;
}

void AlarmQueue::ShowUnacceptedFrom(int from) {
  const int gravest = GravestUnaccepted();
  for (int k = 0; k < m_entries.size(); ++k) {
    const int i = (from + k) % m_entries.size();
    // When every entry is accepted, each one is skipped here, so m_current stays as it was.
    if (m_entries[i].accepted || m_entries[i].alarmClass < gravest) continue;
    m_current = i;
    return;
  }
}

bool AlarmQueue::EventAt(int rtoID, int eventClass, const QDateTime& when, bool away) {
  const int index = IndexOf(rtoID);
  if (index < 0) {
    if (!away || eventClass <= 0) return false;
    // With an invalid `when` the alarm is timed now with eventSeen false, so a later event can
    // still give its time. It is restored because the object is normal by then.
    Append(rtoID, eventClass, when.isValid() ? when : QDateTime::currentDateTime(), when.isValid(), true);
    return true;
  }
  Entry& entry = m_entries[index];
  if (eventClass <= 0) {
    // A restore: an earlier alarm of the object is over, and the next alarm event is the
    // alarm's own (the ring replayed after the start brings both before the alarm's event).
    if (!entry.accepted) {
      entry.eventSeen = false;
      entry.timeClass = 0;
    }
    return false;
  }
  // Only an accepted alarm is raised anew by an event; an event milder than the current state
  // falls through to the time rules below.
  if (entry.accepted && eventClass >= entry.stateType) {
    // Without a valid time the class given is 0, so the next abnormal event of any class owns the
    // time.
    Raise(entry, when.isValid() ? when : QDateTime::currentDateTime(), when.isValid(), when.isValid() ? eventClass : 0,
          eventClass);
    ShowIfDue(index);
    return true;
  }
  if (!when.isValid()) return false;
  // The alarm's own event, or one that made it graver, gives its time.
  const bool owns = entry.eventSeen ? eventClass > entry.timeClass : eventClass >= entry.timeClass;
  if (!owns) return false;
  entry.time = when;
  entry.eventSeen = true;
  entry.timeClass = eventClass;
  return false;
}

bool AlarmQueue::Remove(int rtoID) {
  const int index = IndexOf(rtoID);
  if (index < 0) return false;
  // ForgetAccept also clears m_acceptAsked; RemoveAt clears only the unconfirmed list.
  ForgetAccept(rtoID);
  RemoveAt(index);
  return true;
}

bool AlarmQueue::ForgetAccept(int rtoID) {
  if (m_acceptAsked == rtoID) m_acceptAsked = 0;
  return m_acceptsUnconfirmed.removeAll(rtoID) > 0;
}

bool AlarmQueue::Step(int step) {
  const int next = m_current + step;
  // No wrap: a step past either end, or on an empty queue, leaves m_current unchanged.
  if (m_current < 0 || next < 0 || next >= m_entries.size()) return false;
  m_current = next;
  return true;
}

int AlarmQueue::Unaccepted() const {
  int n = 0;
  for (const Entry& e : m_entries)
    if (!e.accepted) ++n;
  return n;
}

bool AlarmQueue::IsAccepted(int rtoID) const {
  const int index = IndexOf(rtoID);
  return index >= 0 && m_entries[index].accepted;
}

bool AlarmQueue::IsRestored(int rtoID) const {
  const int index = IndexOf(rtoID);
  return index >= 0 && m_entries[index].restored;
}

int AlarmQueue::Current() const { return m_current < 0 ? 0 : m_entries[m_current].rtoID; }

// On an empty queue m_current is -1, so this gives 0.
int AlarmQueue::Position() const { return m_current + 1; }

QDateTime AlarmQueue::AlarmTime(int rtoID) const {
  const int index = IndexOf(rtoID);
  return index < 0 ? QDateTime() : m_entries[index].time;
}

int AlarmQueue::AlarmClass(int rtoID) const {
  const int index = IndexOf(rtoID);
  return index < 0 ? 0 : m_entries[index].alarmClass;
}

bool AlarmQueue::HasEventTime(int rtoID) const {
  const int index = IndexOf(rtoID);
  return index >= 0 && m_entries[index].eventSeen;
}

AlarmQueue::Button AlarmQueue::AcceptButton() const {
  if (m_current < 0) return Button::Disabled;
  return m_entries[m_current].accepted ? Button::Steady : Button::Blinking;
}

QString AlarmQueue::Counter() const {
  if (m_entries.isEmpty()) return "0";
  return QString::number(Position()) + ":" + QString::number(Count());
}
