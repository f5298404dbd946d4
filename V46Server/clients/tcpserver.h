#pragma once
#include <QList>
#include <QString>
#include <QHash>
#include <QTcpServer>
#include <QTimer>
#include <deque>
#include <memory>

#include "cthread.h"
#include "listeningsocket.h"
#include "messagepipe.h"
#include "ringwritten.h"
#include "sendpressure.h"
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
  // messages after a MES_AFTER_RING_SAVE wait for it (null: they never wait). `pressure`
  // learns how much waits here, so that the worker holds back while the clients cannot
  // take more (null: it never does).
  TcpServer(int port, MessagePipe* toWorker, unsigned id, RingWrittenMark* ringWritten = nullptr,
            SendPressure* pressure = nullptr);

  // A reading connection holds back the worker while it has this many bytes of event
  // frames queued, or an event frame queued this many ring saves old.
  static constexpr qint64 kBehindEventBytes = 256 << 10;
  static constexpr uint64_t kBehindEvents = 128;
  // A connection whose socket took nothing for this long no longer holds back the others.
  static constexpr qint64 kStalledMs = 500;
  // A connection that does not read, with an event frame queued this many ring saves old,
  // is closed: the ring still holds every event it has not been sent, so that it replays
  // them when it comes back (the ring holds 999). One that reads is not closed for it.
  static constexpr uint64_t kCloseEvents = 640;
  // The kernel's send buffer of a connection (it doubles it): what waits there goes out
  // ahead of an alarm, and a connection that stops reading soon leaves its events here,
  // where they are counted.
  static constexpr int kSocketSendBuffer = 128 << 10;
  // Connections without a login: at most this many (the oldest goes for a new one). A
  // person at a login dialog takes the time they take, so none is closed for its time alone:
  // only while more than kFewWithoutLogin wait for a login is the oldest of those that have
  // waited longer than kLoginWithinMs closed, until no more than that many wait.
  static constexpr int kMostWithoutLogin = 256;
  static constexpr int kFewWithoutLogin = 64;
  static constexpr qint64 kLoginWithinMs = 30000;
  // Accepting waits this long after it failed, instead of trying again at once for every
  // connection waiting in the kernel.
  static constexpr int kAcceptPauseMs = 250;
  // Accepting stops while fewer descriptors than this are free (the files, the log and the
  // controllers' sockets need theirs), and goes on once more are: a failed accept would
  // come back at once for the connections waiting in the kernel.
  static constexpr int kSpareDescriptors = 32;
  ~TcpServer() override;

  QString SERVERROOT;  // the worker copies its configuration directory in; nothing reads it

  void SendJsonString(TcpClient* client, const char* text, int len);
  // Demo mode, where no request needs a login: every connection counts as logged in. Before
  // the start.
  void LoginNotNeeded() { mLoginNeeded = false; }

 public slots:
  void ResiveMessage(long mes, long w, long l, long id) override;
  // The worker's messages: called in the sender's thread (a direct connection), they are
  // taken here in order, in batches, and every connection writes what a batch gave it in
  // one go.
  void PostMessage(long mes, long w, long l, long id);
  // Around a burst of posts: this thread is woken once, after it.
  void HoldWakes() { mPipe.Hold(); }
  void ReleaseWakes() { mPipe.Release(); }
  void incommingConnection(qintptr descriptor);
  void acceptFailed(QAbstractSocket::SocketError socketError);

 protected:
  void run() override;

 private slots:
  void TakePostedMessages();
  // The end of a pass of the loop: the worker is woken for what the pass posted.
  void ReleaseWorker();

 private:
  // The worker's messages taken in one pass: the frames a pass gives a connection go out in
  // one write, so a larger pass means fewer writes per frame under a burst. At 100
  // subscribers this is about 160 events, 160 frames a write: larger sends cost the
  // kernel's loopback path less per byte. A pass of it takes a few milliseconds.
  static constexpr size_t kMessagesPerBatch = 16384;

  void Handle(long mes, long w, long l, long id);
  // Whether the connection holds back the worker, or is to be closed for not reading.
  void UpdatePressure(TcpClient* client);
  void UpdatePressureOfAll();
  void CloseThoseNotReading();
  void CloseNotReading(TcpClient* client);
  // How many ring saves ago the oldest event frame queued for the connection was; 0: none.
  uint64_t QueuedEventAge(TcpClient* client) const;
  // Every 100 ms: the pressure of every connection, the logins overdue.
  void Watch();
  void BoundConnectionsWithoutLogin();
  void CloseLongIdleWhileMany();
  int CountWithoutLogin() const;
  // Pauses or resumes accepting by the descriptors still free.
  void AcceptWhileDescriptorsLast();
  void StopHoldingBack(TcpClient* client);
  // True when the ring file holds save `save`; otherwise this thread takes the worker's
  // messages up again once it does.
  bool RingHolds(uint64_t save);
  void PostToWorker(long mes, long w, long l, long id);
  void FlushClients();
  // The frames taken since the last call leave the pressure's count (once per pass, not
  // per frame).
  void TellFramesTaken();
  TcpClient* Find(int id);
  void EndConnection(TcpClient* client, const char* why);
  void RemoveTcpClient(int id);
  void AuthorizationTcpClient(int id, long what);
  // The connection to queue a frame of `count` bytes for `id` on; null when none takes it
  // (no such connection, closed, no bytes): what the post counted is then taken back.
  TcpClient* Receiver(int id, bool bytes, int count, bool counted);
  // After the connection's Queue: flushed with the batch, or closed when it was refused.
  void Queued(TcpClient* client, bool queued);
  // Queues the array (a reply, counted when posted) for the connection; freed here when it
  // is not queued.
  void SendBufferToClient(int id, std::unique_ptr<char[]> bytes, int count);
  // Queues a reference to the shared frame for the connection. `eventSave` and `counted`:
  // see TcpClient::Queue.
  void SendSharedToClient(int id, SharedFrame frame, int count, uint64_t eventSave, bool counted);
  // Replies (frames other than events) count against their connection's cap from the
  // moment they are posted.
  void CountUnsent(int id, qint64 bytes);

  int mPort;
  MessagePipe* mToWorker;
  ListeningSocket* server = nullptr;
  QList<TcpClient*> tcpclientsList;
  QHash<int, TcpClient*> mClientById;  // the same connections, by id
  qint64 mTakenFrameBytes = 0;  // see TellFramesTaken
  unsigned mAccepted = 0;
  CCritSec mLock;
  MessagePipe mPipe;
  RingWrittenMark* mRingWritten;
  SendPressure* mPressure;
  uint64_t mLatestSave = 0;  // the ring save of the latest event passed to the connections
  static constexpr uint64_t kPressureCheckEvents = 32;
  uint64_t mPressureCheckedAt = 0;  // mLatestSave when the connections were last looked at
  QTimer* mPressureTimer = nullptr;
  int mDescriptorLimit = 0;
  bool mAcceptPaused = false;  // for lack of descriptors
  bool mLoginNeeded = true;
  CCritSec mUnsentLock;  // any thread posts
  QHash<int, UnsentBytes> mUnsentById;
  // Taken from the pipe, waiting for the ring file (the first is a MES_AFTER_RING_SAVE).
  std::deque<MessagePipe::Message> mTaken;
  bool mWorkerHeld = false;  // this pass's posts to the worker wait for its end
  QList<TcpClient*> mUnflushed;  // connections given frames by the batch under way
};
