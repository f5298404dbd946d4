#include "alarmqueue.h"

int AlarmQueue::IndexOf(int rtoID) const {
  for (int i = 0; i < m_entries.size(); ++i)
    if (m_entries[i].rtoID == rtoID) return i;
  return -1;
}

void AlarmQueue::Raise(Entry& entry, const QDateTime& when, bool eventSeen) {
  entry.accepted = false;
  entry.time = when;
  entry.eventSeen = eventSeen;
}

void AlarmQueue::RemoveAt(int index) {
  m_entries.removeAt(index);
  if (m_entries.isEmpty()) {
    m_current = -1;
    return;
  }
  if (index < m_current) --m_current;
  m_current = qMin(m_current, m_entries.size() - 1);
}

bool AlarmQueue::Add(int rtoID, int stateClass, const QDateTime& now) {
  const int index = IndexOf(rtoID);
  if (index >= 0) {
    Entry& entry = m_entries[index];
    if (entry.restored) {
      entry.restored = false;
      entry.stateClass = stateClass;
      if (!entry.eventSeen) entry.time = now;
      return true;
    }
    const bool graver = stateClass > entry.stateClass;
    entry.stateClass = stateClass;
    if (!graver || !entry.accepted) return false;
    Raise(entry, now, false);
    return true;
  }
  m_entries.append(Entry{rtoID, stateClass, false, now, false, false});
  if (m_current < 0) m_current = 0;
  return true;
}

bool AlarmQueue::Restore(int rtoID) {
  const int index = IndexOf(rtoID);
  if (index < 0) return false;
  Entry& entry = m_entries[index];
  if (entry.accepted) {
    RemoveAt(index);
  } else {
    entry.restored = true;
    entry.eventSeen = false;  // the next alarm event is a new alarm's
  }
  return true;
}

bool AlarmQueue::Accept(int rtoID) {
  const int index = IndexOf(rtoID);
  if (index < 0) return false;
  const bool askedHereAndShown = IsAcceptAsked(rtoID) && index == m_current;
  if (IsAcceptAsked(rtoID)) m_acceptAsked = 0;
  const bool leaves = m_entries[index].restored;
  if (leaves) RemoveAt(index);
  else m_entries[index].accepted = true;
  if (askedHereAndShown && !m_entries.isEmpty()) ShowUnacceptedFrom(leaves ? index : index + 1);
  return true;
}

void AlarmQueue::ShowUnacceptedFrom(int from) {
  for (int k = 0; k < m_entries.size(); ++k) {
    const int i = (from + k) % m_entries.size();
    if (m_entries[i].accepted) continue;
    m_current = i;
    return;
  }
}

bool AlarmQueue::EventAt(int rtoID, int eventClass, const QDateTime& when, bool away) {
  const int index = IndexOf(rtoID);
  if (index < 0) {
    if (!away || eventClass <= 0) return false;
    m_entries.append(Entry{rtoID, eventClass, false, when.isValid() ? when : QDateTime::currentDateTime(),
                           when.isValid(), true});
    if (m_current < 0) m_current = 0;
    return true;
  }
  Entry& entry = m_entries[index];
  if (eventClass <= 0) {
    // A restore: an earlier alarm of the object is over, and the next alarm event is the
    // alarm's own (the ring replayed after the start brings both before the alarm's event).
    if (!entry.accepted) entry.eventSeen = false;
    return false;
  }
  if (entry.accepted && eventClass >= entry.stateClass) {
    Raise(entry, when.isValid() ? when : QDateTime::currentDateTime(), when.isValid());
    return true;
  }
  if (entry.eventSeen || !when.isValid()) return false;
  entry.time = when;
  entry.eventSeen = true;
  return false;
}

bool AlarmQueue::Step(int step) {
  const int next = m_current + step;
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

int AlarmQueue::Position() const { return m_current + 1; }

QDateTime AlarmQueue::AlarmTime(int rtoID) const {
  const int index = IndexOf(rtoID);
  return index < 0 ? QDateTime() : m_entries[index].time;
}

AlarmQueue::Button AlarmQueue::AcceptButton() const {
  if (m_current < 0) return Button::Disabled;
  return m_entries[m_current].accepted ? Button::Steady : Button::Blinking;
}

QString AlarmQueue::Counter() const {
  if (m_entries.isEmpty()) return "0";
  return QString::number(Position()) + ":" + QString::number(Count());
}
