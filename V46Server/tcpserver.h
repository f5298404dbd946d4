#pragma once
#include <QList>
#include <QString>
#include <QTcpServer>

#include "cthread.h"
#include "tcpclient.h"

// The thread of the client connections: listens on port 8081, owns one TcpClient per
// connection, hands received bytes to the worker and writes the worker's frames to the
// connections through their send queues. Everything it owns lives in its thread.
class TcpServer : public CThread {
  Q_OBJECT
 public:
  TcpServer(int port, QThread* pMainThread, unsigned id);
  ~TcpServer() override;

  QString SERVERROOT;

  void SendJsonString(TcpClient* client, const char* text, int len);
  int ConnectionCount();

 public slots:
  void ResiveMessage(long mes, long w, long l, long id) override;
  void incommingConnection();
  void displayError(QAbstractSocket::SocketError socketError);
  void socketDisconnected();

 protected:
  void run() override;

 private:
  TcpClient* Find(int id);
  void EndConnection(TcpClient* client, const char* why);
  void RemoveTcpClient(int id);
  void AuthorizationTcpClient(int id, long what);
  void SendBufferToClient(int id, const char* bytes, int count);

  int mPort;
  QThread* pMainThread;
  QTcpServer* server = nullptr;
  QList<TcpClient*> tcpclientsList;
  unsigned mAccepted = 0;
  CCritSec mLock;
};
