#pragma once
// The client programs' connection to the server: connecting, the login exchange, every
// request, and the dispatch of replies and pushed messages into model objects and signals.
#include <QAbstractSocket>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <json/json.h>
#include <memory>

#include "framereader.h"
#include "receivedevent.h"
#include "rtoactions.h"

class ConnectorPrompts;
class RTOAction;
class RTOObject;
class TcpConnect;

class ServerConnector : public QObject {
  Q_OBJECT
 public:
  // SendRequest codes.
  enum RequestCode {
    kGetAllRtoList = 0,    // ID_GET_ALLRTO_LIST
    kGetRtoActionList = 3, // ID_GET_RTO_ACTIONLIST, param: the type code
    kDoAction = 4,         // ID_DO_ACTION, param: object id, param1: action id
    kEventAccept = 6,      // ID_EVENT_ACCEPT, param: object id
    kBye = 7,              // ID_BYE
    kPing = 10,            // ID_PING
    kGetAllIdRtoList = 11  // ID_GET_ALL_ID_RTO_LIST
  };
  // The `type` of dataRead.
  enum DataReadCode {
    kAllRtoListRead = 0,
    kRtoSublistRead = 1,
    kActionResultRead = 5,
    kAllIdListRead = 11
  };
  // How the last login exchange ended.
  enum LoginOutcome {
    kLoginAccepted,
    kLoginRefused,    // the server answered, not "OK"
    kLoginUnanswered  // no answer: time-out, lost connection, no connection, or given up
  };
  // Texts from the server are cut to this many characters: no cell, caption or status line
  // shows more, and a server's megabyte of name must not reach the screen.
  static constexpr int kMaxTextChars = 256;
  // The blink code of a state keyword: 2 for keywords such as "B_ALARM" (more than two
  // characters, "_" second), else 0.
  static int BlinkCode(const QString& stateName);

  explicit ServerConnector(QObject* parent = nullptr);
  ~ServerConnector() override;

  // Opens the connection; true when the socket is connected. With the box (noMsgBox
  // false) the wait ends on connection, error (also one met at once), the box's button or
  // its own limit; without it after 10 s.
  bool ConnectToServer(QString ip, int port, bool noMsgBox);
  // Why the last ConnectToServer failed, or why the connection ended before the login
  // answer, for the user; empty after a connection made.
  QString LastConnectError() const { return m_connectError; }
  // The login exchange; true when the server answered "OK". The wait ends on the reply,
  // the box's button, a lost connection or the login time-out. Without the box (noMsgBox
  // true: an automatic re-login) nothing modal opens, neither the wait nor the notice of a
  // break, so the window stays usable; the caller tells what happens.
  bool Authorization(QString login, QString psw, bool noMsgBox = false);
  LoginOutcome LastLoginOutcome() const { return m_loginOutcome; }
  // Closes and deletes the socket object.
  void Close();
  void SendRequest(RequestCode rType, QString param, int param1);
  // ID_SET_LIST_RTO_EVENTS; asks the server to replay what came after the newest event
  // received so far.
  void SendUsingRTO(QList<int>* arrRTO);
  void SendRTOGetSublist(QList<int>* arrRTO);
  QList<RTOAction*>* GetActions(int rtoType);
  // The objects of the latest object-list replies; the caller takes them over.
  QList<RTOObject*> GetRTOList() const { return m_rtoObjects; }
  // The same objects, handed over: the connector forgets them, so that a caller that
  // takes them reply by reply receives each object once.
  QList<RTOObject*> TakeRTOList();
  QList<int>* GetRTOIDList() { return &m_rtoAllID; }
  void WriteJsonToServer(Json::Value& data);

  // Seam for the waiting boxes; null restores the real boxes. Not owned.
  void SetPrompts(ConnectorPrompts* prompts);
  void SetLoginTimeout(int ms) { m_loginTimeoutMs = ms; }
  // The wait of ConnectToServer without the box (10 s unless set).
  void SetConnectTimeout(int ms) { m_connectTimeoutMs = ms; }
  // The limit of the wait with the box (10 s unless set).
  void SetBoxConnectTimeout(int ms) { m_boxConnectTimeoutMs = ms; }
  // Feeds received bytes to the dispatcher as if read from the socket.
  void FeedData(const char* data, int len);
  // The highest "EventCurrentId" received so far, 0 before any.
  qint64 LastEventId() const { return m_lastEventId; }
  // The "TAG_ID" of the latest ID_DO_ACTION sent, and of the latest action result received
  // (0 when it carried none): a result names the request it answers.
  int LastActionTag() const { return m_actionID; }
  int LastResultTag() const { return m_resultTag; }
  bool IsConnected() const;

 signals:
  void dataRead(int type, QString param);
  void rtoStateChanged(int rtoID, int stateID, int param, QString name, QString fName, int stateType);
  void connectLost(bool conn);
  void eventRecieved(const ReceivedEvent& event);
  // A whole message came in (before it is dispatched): the server is alive.
  void messageReceived();
  // The server's link to controller `serial` is up or down (ID_HARDWARE_CONNECTION).
  void controllerLink(int serial, bool up);
  // The first event after a subscription that asked for what came after event `after`
  // bears a later number than the next one: the events numbered `from` to `to` never came
  // (the server no longer held them). Emitted before that event's eventRecieved.
  void eventsMissed(qint64 from, qint64 to);

 public slots:
  void readyRead();
  void stateChanged(QAbstractSocket::SocketState state);

 private:
  void Dispatch(const Json::Value& msg);
  void TakeAllIdList(const Json::Value& msg);
  void TakeFullList(const Json::Value& msg);
  void TakeSublist(const Json::Value& msg);
  void TakeObjectList(const Json::Value& msg, bool full);
  void TakeState(const Json::Value& msg);
  void TakeEvent(const Json::Value& msg);
  void TakeControllerLink(const Json::Value& msg);
  void TakeActionList(const Json::Value& msg);
  void TakeActionResult(const Json::Value& msg);
  void TakeLoginReply(const Json::Value& msg);
  void WireSocket();
  // False when the wait ran out of time.
  bool WaitForConnection(bool withBox);
  // Without the box a refused connection is tried again this long after, within the same
  // wait: a server that comes back during it is found at once.
  static constexpr int kRetryRefusedMs = 250;
  void EndWaitOnDrop(class QEventLoop& loop, bool notice);
  ConnectorPrompts* Prompts();
  void SendIdList(const char* signature, QList<int>* ids, bool subscribe);
  // Replies are taken only as answers to requests of this connection: one more is expected
  // for each request sent, and a list nobody asked for is dropped.
  void Asked(const char* replySignature);
  bool TakeAnswer(const QString& replySignature);

  FrameReader m_frames;
  QList<RTOObject*> m_rtoObjects;
  QList<int> m_rtoAllID;
  RTOActions m_rtoActions;
  TcpConnect* m_tcpConnect = nullptr;
  int m_actionID = 0;

  ConnectorPrompts* m_prompts = nullptr;
  std::unique_ptr<ConnectorPrompts> m_defaultPrompts;
  // A login left unanswered this long is a server that does not answer, as a silent
  // connection is after a few seconds: the user learns it soon and may try again.
  int m_loginTimeoutMs = 5000;
  int m_connectTimeoutMs = 100 * 100;  // a hundred waits of 100 ms
  int m_boxConnectTimeoutMs = 100 * 100;
  QString m_connectError;
  class QEventLoop* m_loginLoop = nullptr;  // the login wait, while it runs
  bool m_loginResult = false;
  bool m_wiredForLoss = false;  // a login succeeded on this socket object
  qint64 m_lastEventId = 0;
  qint64 m_replayMark = 0;  // the mark of the latest subscription, until its first event
  int m_resultTag = 0;
  LoginOutcome m_loginOutcome = kLoginUnanswered;
  QHash<QString, int> m_pendingReplies;  // reply signature -> requests not answered yet
};
