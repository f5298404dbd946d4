/*
 * Tracks a chunked object load: Start waits for the id list, TakeIds queues the ids not yet taken,
 * NextChunk hands out up to kChunkSize of them as the request in flight, and AnswersChunk and Take
 * accept only replies and objects of that request.
 */
#include "objectloader.h"

void ObjectLoader::Start() {
  m_awaiting = Awaiting::Ids;
  m_complete = false;
  m_remaining.clear();
  m_asked.clear();
}

void ObjectLoader::TakeIds(const QList<int>& ids) {
  m_awaiting = Awaiting::Nothing;
  m_total = ids.size();
  m_remaining.clear();
  QSet<int> listed;
  for (int id : ids) {
    // Objects taken before a reconnection are not asked for again.
    if (m_taken.contains(id) || listed.contains(id)) continue;
    listed.insert(id);
    m_remaining.append(id);
  }
}

QList<int> ObjectLoader::NextChunk() {
  const QList<int> chunk = m_remaining.mid(0, kChunkSize);
  m_remaining.erase(m_remaining.begin(), m_remaining.begin() + chunk.size());
  m_asked = QSet<int>(chunk.begin(), chunk.end());
  m_awaiting = chunk.isEmpty() ? Awaiting::Nothing : Awaiting::Chunk;
  m_complete = chunk.isEmpty();
  return chunk;
}

bool ObjectLoader::AnswersChunk(const QList<int>& ids) const {
  if (!AwaitingChunk()) return false;
  if (ids.isEmpty()) return true;  // none of the asked objects is left on the server
  for (int id : ids)
    if (m_asked.contains(id)) return true;
  return false;
}

bool ObjectLoader::Take(int id) {
  // Start does not clear m_taken, so objects taken before a reconnection are refused here as well.
  if (!m_asked.contains(id) || m_taken.contains(id)) return false;
  m_taken.insert(id);
  return true;
}
