#pragma once
// The loading of the server's objects into the configurator's table: the id list first,
// then the objects in chunks, one request at a time. Only replies that answer the request
// in flight count, and an object is taken once, so a reply nobody asked for (a second id
// list, a sublist after the end, an object sent twice) neither adds rows nor restarts the
// load. A load cut off by a lost connection starts again from the id list and asks only
// for the objects not taken yet.
#include <QList>
#include <QSet>

class ObjectLoader {
 public:
  static constexpr int kChunkSize = 20;

  // A new load (also after a reconnection): the id list is asked for next.
  void Start();
  bool AwaitingIds() const { return m_awaiting == Awaiting::Ids; }
  bool AwaitingChunk() const { return m_awaiting == Awaiting::Chunk; }
  bool Complete() const { return m_complete; }
  // The id list that answers the load's request.
  void TakeIds(const QList<int>& ids);
  // The ids of the next request, at most kChunkSize; empty when every id has been asked
  // for, and the load is then complete.
  QList<int> NextChunk();
  // A sublist reply while a chunk is awaited, given the ids of its objects: true when it
  // answers the chunk (it holds an asked object, or no object at all).
  bool AnswersChunk(const QList<int>& ids) const;
  // Whether the object is one asked for and not taken yet; it counts as taken from now on.
  bool Take(int id);
  // The reply that answers the chunk has been read.
  void ChunkAnswered() { m_awaiting = Awaiting::Nothing; }
  // The connection was lost: nothing is awaited until Start.
  void Interrupted() { m_awaiting = Awaiting::Nothing; }
  // The ids of the last id list, and how many of them are still to be asked for.
  int Total() const { return m_total; }
  int Remaining() const { return m_remaining.size(); }
  // The objects taken so far.
  int Taken() const { return m_taken.size(); }

 private:
  enum class Awaiting { Nothing, Ids, Chunk };
  Awaiting m_awaiting = Awaiting::Nothing;
  bool m_complete = false;
  int m_total = 0;
  QList<int> m_remaining;  // ids not asked for yet, in the server's order
  QSet<int> m_asked;       // the chunk in flight
  QSet<int> m_taken;       // objects in the table
};
