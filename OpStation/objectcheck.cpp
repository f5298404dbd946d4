/*
 * Checks whether each object id still names the object loaded at start, collecting the ids that
 * now name another object and the ids that the latest list left out. Call Begin, then Listed once
 * per object the server lists, then End; End reports whether either set differs from what it
 * reported last time.
 */
#include "objectcheck.h"

#include <algorithm>

#include "rtoobject.h"

ObjectIdentity ObjectIdentity::Of(const RTOObject& rto) { return {rto.name, rto.m_type, rto.hwNumber, rto.tcoID}; }

bool ObjectIdentity::SameObject(const ObjectIdentity& other) const {
  return type == other.type && controller == other.controller && number == other.number &&
         (!number.isEmpty() || name == other.name);
}

bool ObjectCheck::Listed(int rtoID, const ObjectIdentity& identity) {
  m_listed.insert(rtoID);
  m_missing.remove(rtoID);
  const auto loaded = m_loaded.constFind(rtoID);
  // An id that was never loaded counts as the same object, so it is never marked changed.
  const bool same = loaded == m_loaded.constEnd() || loaded->SameObject(identity);
  if (same) m_changed.remove(rtoID);
  else m_changed.insert(rtoID);
  return same;
}

bool ObjectCheck::End(const QList<int>& asked) {
  m_missing.clear();
  for (int id : asked)
    if (!m_listed.contains(id)) m_missing.insert(id);
  // Sets are compared whole, so the same mismatches found again report nothing new.
  const bool news = m_changed != m_toldChanged || m_missing != m_toldMissing;
  m_toldChanged = m_changed;
  m_toldMissing = m_missing;
  return news;
}

QList<int> ObjectCheck::Sorted(const QSet<int>& ids) {
  QList<int> sorted = ids.values();
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}
