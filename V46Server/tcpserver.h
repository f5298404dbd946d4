#pragma once
#include <QList>
#include <QString>
#include <QTcpServer>
#include <deque>

#include "cthread.h"
#include "messagepipe.h"
#include "ringwritten.h"
#include "tcpclient.h"

// The thread of the client connections: listens on port 8081, owns one TcpClient per
// connection, hands received bytes to the worker and writes the worker's frames to the
// connections through their send queues. Everything it owns lives in its thread.
class TcpServer : public CThread {
  Q_OBJECT
 public:
  // The messages for the worker (received bytes, ended connections) go into `toWorker`,
  // which wakes the worker once per pass of this thread's loop rather than once per
  // message. `ringWritten` tells how far the event ring's file has got: the worker's
  // messages after a MES_AFTER_RING_SAVE wait for it (null: they never wait).
  TcpServer(int port, MessagePipe* toWorker, unsigned id, RingWrittenMark* ringWritten = nullptr);
  ~TcpServer() override;

  QString SERVERROOT;

  void SendJsonString(TcpClient* client, const char* text, int len);
  int ConnectionCount();

 public slots:
  void ResiveMessage(long mes, long w, long l, long id) override;
  // The worker's messages: called in the sender's thread (a direct connection), they are
  // taken here in order, in batches, and every connection writes what a batch gave it in
  // one go.
  void PostMessage(long mes, long w, long l, long id);
  // Around a burst of posts: this thread is woken once, after it.
  void HoldWakes() { mPipe.Hold(); }
  void ReleaseWakes() { mPipe.Release(); }
  void incommingConnection();
  void displayError(QAbstractSocket::SocketError socketError);
  void socketDisconnected();

 protected:
  void run() override;

 private slots:
  void TakePostedMessages();
  // The end of a pass of the loop: the worker is woken for what the pass posted.
  void ReleaseWorker();

 private:
  static constexpr size_t kMessagesPerBatch = 1024;

  void Handle(long mes, long w, long l, long id);
  // True when the ring file holds save `save`; otherwise this thread takes the worker's
  // messages up again once it does.
  bool RingHolds(uint64_t save);
  void PostToWorker(long mes, long w, long l, long id);
  void FlushClients();
  TcpClient* Find(int id);
  void EndConnection(TcpClient* client, const char* why);
  void RemoveTcpClient(int id);
  void AuthorizationTcpClient(int id, long what);
  // Queues the array (new[]) for the connection, which frees it; freed here when it is not queued.
  void SendBufferToClient(int id, char* bytes, int count);

  int mPort;
  MessagePipe* mToWorker;
  QTcpServer* server = nullptr;
  QList<TcpClient*> tcpclientsList;
  unsigned mAccepted = 0;
  CCritSec mLock;
  MessagePipe mPipe;
  RingWrittenMark* mRingWritten;
  // Taken from the pipe, waiting for the ring file (the first is a MES_AFTER_RING_SAVE).
  std::deque<MessagePipe::Message> mTaken;
  bool mWorkerHeld = false;  // this pass's posts to the worker wait for its end
  QList<TcpClient*> mUnflushed;  // connections given frames by the batch under way
};
