#include "serverconnector.h"

#include <QDateTime>
#include <QDebug>
#include <QEventLoop>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include "connecterror.h"
#include "connectorprompts.h"
#include "jsonframe.h"
#include "keyedlist.h"
#include "rtoaction.h"
#include "rtoobject.h"
#include "tcpconnect.h"

namespace {

constexpr int kBrokenNoticeDelayMs = 100;

using JsonFrame::Member;

// A text from the server, cut to what a screen shows.
QString Cut(const std::string& text) { return QString::fromStdString(text).left(ServerConnector::kMaxTextChars); }

QString Text(const Json::Value& msg, const char* key) { return Cut(JsonFrame::GetString(msg, key)); }

QString Text(const Json::Value& msg, const char* outer, const char* key) { return Text(Member(msg, outer), key); }

// Decimal text as a number; anything else is 0.
int Number(const QString& text) { return text.toInt(); }

Json::Value IdList(const QList<int>& ids) {
  Json::Value list(Json::objectValue);  // an empty list goes out as {}
  for (int id : ids) JsonFrame::AppendEntry(list, std::to_string(id));
  return list;
}

Json::Value Message(const char* signature) {
  Json::Value msg(Json::objectValue);
  msg["Signature"] = signature;
  return msg;
}

// The sent text as the debug output shows it: a password never appears there.
std::string EchoText(const Json::Value& data) {
  if (!JsonFrame::IsObject(data) || !data.isMember("Password")) return JsonFrame::StyledText(data);
  Json::Value masked = data;
  masked["Password"] = "***";
  return JsonFrame::StyledText(masked);
}

}  // namespace

// The waits below (connecting, the login) run nested event loops, and FeedData emits signals
// whose slots run before it goes on. Any of those may delete this connector or its socket
// object. The rule: before a wait or an emit, hold a QPointer to each object used after it
// (`self`, `tcp`), and after it return at once when one of them is null, touching nothing.
ServerConnector::ServerConnector(QObject* parent) : QObject(parent) { qRegisterMetaType<ReceivedEvent>(); }

ServerConnector::~ServerConnector() {
  if (m_tcpConnect) {
    m_tcpConnect->socket.disconnect(this);
    delete m_tcpConnect;
  }
}

void ServerConnector::SetPrompts(ConnectorPrompts* prompts) { m_prompts = prompts; }

ConnectorPrompts* ServerConnector::Prompts() {
  if (m_prompts) return m_prompts;
  if (!m_defaultPrompts) m_defaultPrompts.reset(new ConnectorPrompts);
  return m_defaultPrompts.get();
}

bool ServerConnector::IsConnected() const {
  return m_tcpConnect && m_tcpConnect->socket.state() == QAbstractSocket::ConnectedState;
}

// Every received byte goes to the dispatcher from the start, so nothing that arrives
// before, with or after the login reply is lost.
void ServerConnector::WireSocket() {
  QTcpSocket* socket = &m_tcpConnect->socket;
  connect(socket, &QTcpSocket::readyRead, this, &ServerConnector::readyRead);
  connect(socket, &QAbstractSocket::stateChanged, this,
          qOverload<QAbstractSocket::SocketState>(&ServerConnector::stateChanged));
}

bool ServerConnector::ConnectToServer(QString ip, int port, bool noMsgBox) {
  if (!m_tcpConnect) {
    m_tcpConnect = new TcpConnect;
    m_wiredForLoss = false;
    WireSocket();
  }
  QPointer<TcpConnect> tcp = m_tcpConnect;
  QTcpSocket* socket = &tcp->socket;
  if (socket->state() != QAbstractSocket::UnconnectedState) socket->abort();
  m_frames.Reset();  // bytes of an earlier connection do not belong here
  m_pendingReplies.clear();  // nor do answers to its requests
  auto onConnected = connect(socket, &QAbstractSocket::connected, tcp, &TcpConnect::onSokConnected);
  auto onError = connect(socket, &QAbstractSocket::errorOccurred, tcp, &TcpConnect::error);
  tcp->connectToSever(ip, port);

  QPointer<ServerConnector> self = this;
  m_connectError.clear();
  const bool inTime = WaitForConnection(!noMsgBox);
  if (!self || !tcp) return false;
  disconnect(onConnected);
  disconnect(onError);
  // A connection that came up during the last wait counts.
  if (socket->state() == QAbstractSocket::ConnectedState) return true;
  const int waitedMs = noMsgBox ? m_connectTimeoutMs : m_boxConnectTimeoutMs;
  // A connection that comes after the wait is not one the user waited for.
  if (!inTime && !noMsgBox) socket->abort();
  if (socket->error() != QAbstractSocket::UnknownSocketError)
    m_connectError = ConnectErrorText(socket->error(), socket->errorString());
  else
    m_connectError = inTime ? QString("ожидание прервано") : ConnectTimeoutText(waitedMs);
  if (noMsgBox) {
    qDebug() << "Превышен интервал ожидания соединения";
    Close();
    return false;
  }
  qDebug() << "Not connection";
  return false;
}

// Waits for the socket to connect; false when the time ran out. With the box an error
// or the box's button also ends the wait; without it only the time does, and a refusal
// (a server being restarted) is followed by another try within the wait.
bool ServerConnector::WaitForConnection(bool withBox) {
  QTcpSocket* socket = &m_tcpConnect->socket;
  if (socket->state() == QAbstractSocket::ConnectedState) return true;
  // An address without a route fails inside connectToHost, before this wait.
  if (withBox && socket->state() == QAbstractSocket::UnconnectedState) return true;
  QEventLoop loop;
  connect(socket, &QAbstractSocket::connected, &loop, &QEventLoop::quit);
  connect(m_tcpConnect, &QObject::destroyed, &loop, &QEventLoop::quit);
  QTimer deadline, retry;
  deadline.setSingleShot(true);
  connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  if (withBox) {
    connect(socket, &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
    Prompts()->OpenWait("Ожидание подключения. ", [&loop] { loop.quit(); });
    deadline.start(m_boxConnectTimeoutMs);
  } else {
    deadline.start(m_connectTimeoutMs);
    TcpConnect* tcp = m_tcpConnect;
    retry.setSingleShot(true);
    connect(&retry, &QTimer::timeout, tcp, [tcp] {
      if (tcp->socket.state() == QAbstractSocket::UnconnectedState) tcp->connectToSever(tcp->server, tcp->port);
    });
    connect(socket, &QAbstractSocket::errorOccurred, &retry, [&retry] { retry.start(kRetryRefusedMs); });
  }
  QPointer<ServerConnector> self = this;
  loop.exec();
  if (self && withBox) Prompts()->CloseWait();
  return deadline.isActive() || (self && IsConnected());
}

bool ServerConnector::Authorization(QString login, QString psw, bool noMsgBox) {
  m_loginOutcome = kLoginUnanswered;
  if (!IsConnected() || m_loginLoop) return false;
  QPointer<TcpConnect> tcp = m_tcpConnect;
  QEventLoop loop;
  m_loginResult = false;
  m_loginLoop = &loop;
  QTimer timeout;
  timeout.setSingleShot(true);
  connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
  EndWaitOnDrop(loop, !noMsgBox);
  if (!noMsgBox) Prompts()->OpenWait("Проверка логина и пароля. ", [&loop] { loop.quit(); });

  Json::Value msg = Message("ID_AUTHORIZATION");
  msg["Login"] = login.toStdString();
  msg["Password"] = psw.toStdString();
  WriteJsonToServer(msg);
  timeout.start(m_loginTimeoutMs);
  QPointer<ServerConnector> self = this;
  loop.exec();
  if (!self) return false;
  m_loginLoop = nullptr;
  if (!noMsgBox) Prompts()->CloseWait();
  if (!tcp) {
    m_connectError = "соединение прервано";
    return false;
  }
  // A connection that ended before the answer is a failure to connect, and says why.
  if (!m_loginResult && !IsConnected()) m_connectError = ConnectErrorText(tcp->socket.error(), tcp->socket.errorString());
  tcp->bAuthFlag = m_loginResult;
  if (m_loginResult) m_wiredForLoss = true;
  return m_loginResult;
}

// A lost connection ends the login wait at once; the notice of the break, when asked for,
// follows once per socket object, after the wait has returned.
void ServerConnector::EndWaitOnDrop(QEventLoop& loop, bool notice) {
  QPointer<TcpConnect> tcp = m_tcpConnect;
  QPointer<ServerConnector> self = this;
  connect(tcp, &QObject::destroyed, &loop, &QEventLoop::quit);
  connect(&tcp->socket, &QAbstractSocket::stateChanged, &loop, [self, tcp, &loop, notice](QAbstractSocket::SocketState s) {
    if (s != QAbstractSocket::UnconnectedState && s != QAbstractSocket::ClosingState) return;
    loop.quit();
    if (!notice) return;
    QTimer::singleShot(kBrokenNoticeDelayMs, tcp, [self, tcp] {
      if (!self || !tcp || tcp->bFatalError) return;
      tcp->bFatalError = true;
      self->Prompts()->ShowConnectionBroken();
    });
  });
}

void ServerConnector::Close() {
  if (!m_tcpConnect) return;
  TcpConnect* tcp = m_tcpConnect;
  m_tcpConnect = nullptr;
  tcp->socket.disconnect(this);
  tcp->socket.flush();  // a farewell request still goes out
  tcp->Close();
  // Close may run inside one of the socket's own signals: it goes once they returned.
  tcp->deleteLater();
}

void ServerConnector::SendRequest(RequestCode rType, QString param, int param1) {
  static const QHash<int, const char*> kSignatures = {
      {kGetAllRtoList, "ID_GET_ALLRTO_LIST"}, {kGetRtoActionList, "ID_GET_RTO_ACTIONLIST"},
      {kDoAction, "ID_DO_ACTION"},           {kEventAccept, "ID_EVENT_ACCEPT"},
      {kBye, "ID_BYE"},                      {kPing, "ID_PING"},
      {kGetAllIdRtoList, "ID_GET_ALL_ID_RTO_LIST"}};
  const char* signature = kSignatures.value(rType, nullptr);
  if (!signature) return;
  Json::Value msg = Message(signature);
  switch (rType) {
    case kGetAllRtoList:
    case kGetAllIdRtoList:
      Asked(signature);
      break;
    case kGetRtoActionList:
      msg["RtoType"] = param.toStdString();
      Asked(signature);
      break;
    case kDoAction:
      msg["RTO"] = param.toStdString();
      msg["ACTION_ID"] = std::to_string(param1);
      msg["TAG_ID"] = std::to_string(++m_actionID);
      break;
    case kEventAccept:
      msg["RTO"] = param.toStdString();
      break;
    default:
      break;
  }
  WriteJsonToServer(msg);
}

void ServerConnector::SendIdList(const char* signature, QList<int>* ids, bool subscribe) {
  Json::Value msg = Message(signature);
  msg["RtoList"] = IdList(ids ? *ids : QList<int>());
  // The server replays what it saved after this mark: the newest event seen on any
  // connection, so an outage's events arrive once and none twice.
  if (subscribe) msg["LastEventMessageId"] = m_lastEventId > 0 ? std::to_string(m_lastEventId) : "1";
  if (subscribe) m_replayMark = m_lastEventId;
  WriteJsonToServer(msg);
}

void ServerConnector::SendUsingRTO(QList<int>* arrRTO) { SendIdList("ID_SET_LIST_RTO_EVENTS", arrRTO, true); }

void ServerConnector::SendRTOGetSublist(QList<int>* arrRTO) {
  Asked("ID_GET_RTO_SUBLIST");
  SendIdList("ID_GET_RTO_SUBLIST", arrRTO, false);
}

void ServerConnector::Asked(const char* replySignature) { ++m_pendingReplies[replySignature]; }

bool ServerConnector::TakeAnswer(const QString& replySignature) {
  auto it = m_pendingReplies.find(replySignature);
  if (it == m_pendingReplies.end() || it.value() <= 0) return false;
  --it.value();
  return true;
}

QList<RTOObject*> ServerConnector::TakeRTOList() {
  QList<RTOObject*> taken;
  taken.swap(m_rtoObjects);
  return taken;
}

int ServerConnector::BlinkCode(const QString& stateName) {
  return stateName.size() > 2 && stateName.at(1) == '_' ? 2 : 0;
}

QList<RTOAction*>* ServerConnector::GetActions(int rtoType) { return m_rtoActions.GetActions(rtoType); }

void ServerConnector::WriteJsonToServer(Json::Value& data) {
  if (!m_tcpConnect) return;
  data["VERSION"] = "1";
  const std::string text = JsonFrame::StyledText(data);
  qDebug().noquote() << QString::fromStdString(EchoText(data));
  static const char kMark[2] = {char(JsonFrame::kMarkEnd0), char(JsonFrame::kMarkEnd1)};
  m_tcpConnect->WriteData(text.data(), int(text.size()));
  m_tcpConnect->WriteData(kMark, 2);
}

void ServerConnector::readyRead() {
  auto* device = qobject_cast<QIODevice*>(sender());
  if (!device) return;
  const QByteArray bytes = device->readAll();
  FeedData(bytes.constData(), bytes.size());
}

void ServerConnector::FeedData(const char* data, int len) {
  if (!m_frames.Add(data, len)) {
    if (m_tcpConnect) m_tcpConnect->socket.abort();
    return;
  }
  QPointer<ServerConnector> self = this;
  Json::Value msg;
  while (m_frames.Next(msg)) {
    emit messageReceived();
    if (!self) return;
    Dispatch(msg);
    if (!self) return;  // a slot deleted the connector
  }
}

void ServerConnector::Dispatch(const Json::Value& msg) {
  using Routes = MessageRoutes<ServerConnector>;
  static const Routes kRoutes = {{"ID_GET_ALL_ID_RTO_LIST", &ServerConnector::TakeAllIdList},
                                 {"ID_GET_ALLRTO_LIST", &ServerConnector::TakeFullList},
                                 {"ID_GET_RTO_SUBLIST", &ServerConnector::TakeSublist},
                                 {"ID_RTO_STATE", &ServerConnector::TakeState},
                                 {"ID_RTO_EVENT", &ServerConnector::TakeEvent},
                                 {"ID_HARDWARE_CONNECTION", &ServerConnector::TakeControllerLink},
                                 {"ID_GET_RTO_ACTIONLIST", &ServerConnector::TakeActionList},
                                 {"ID_DO_ACTION_RESULT", &ServerConnector::TakeActionResult},
                                 {"ID_AUTHORIZATION", &ServerConnector::TakeLoginReply}};
  static const QSet<QString> kAnswers = {"ID_GET_ALL_ID_RTO_LIST", "ID_GET_ALLRTO_LIST", "ID_GET_RTO_SUBLIST",
                                        "ID_GET_RTO_ACTIONLIST"};
  const QString signature = Text(msg, "Signature");
  const Routes::Handler taker = kRoutes.Find(signature.toStdString());
  if (!taker) return;
  if (kAnswers.contains(signature) && !TakeAnswer(signature)) {
    qWarning() << "Reply nobody asked for dropped:" << signature;
    return;
  }
  Routes::Run(*this, taker, signature.toStdString(), msg);
}

void ServerConnector::TakeAllIdList(const Json::Value& msg) {
  m_rtoAllID.clear();
  JsonFrame::ForEachEntry(Member(msg, "ID"),
                          [this](const Json::Value& id) { m_rtoAllID.append(Number(Cut(JsonFrame::StringOf(id)))); });
  emit dataRead(kAllIdListRead, QString());
}

void ServerConnector::TakeFullList(const Json::Value& msg) { TakeObjectList(msg, true); }

void ServerConnector::TakeSublist(const Json::Value& msg) { TakeObjectList(msg, false); }

namespace {

RTOObject* ObjectFromItem(const Json::Value& item, const QDateTime& created) {
  auto* oo = new RTOObject(created);
  oo->m_ID = Number(Text(item, "RTO", "ID"));
  oo->name = Text(item, "RTO", "FriendlyName");
  oo->hwNumber = Text(item, "RTO", "PARENT_BCP");
  oo->tcoID = Text(item, "RTO", "TCO_ID");
  oo->SetType(Number(Text(item, "RtoType", "ID")));
  oo->type = Text(item, "RtoType", "FriendlyName");
  const QString stateID = Text(item, "RtoState", "RtoStateId");
  oo->SetStateID(Number(stateID));
  oo->stateReported = !stateID.isEmpty();
  oo->stateType = Number(Text(item, "RtoState", "RtoStateType"));
  oo->stateFName = Text(item, "RtoState", "FriendlyName");
  oo->stateName = Text(item, "RtoState", "Name");
  return oo;
}

}  // namespace

void ServerConnector::TakeObjectList(const Json::Value& msg, bool full) {
  if (full) m_rtoObjects.clear();
  const QDateTime created = QDateTime::currentDateTime();
  JsonFrame::ForEachEntry(Member(msg, "RtoList"),
                          [&](const Json::Value& item) { m_rtoObjects.append(ObjectFromItem(item, created)); });
  emit dataRead(full ? kAllRtoListRead : kRtoSublistRead, QString());
}

void ServerConnector::TakeState(const Json::Value& msg) {
  const QString name = Text(msg, "RtoState", "Name");
  emit rtoStateChanged(Number(Text(msg, "RTO", "ID")), Number(Text(msg, "RtoState", "RtoStateId")), BlinkCode(name), name,
                       Text(msg, "RtoState", "FriendlyName"), Number(Text(msg, "RtoState", "RtoStateType")));
}

void ServerConnector::TakeEvent(const Json::Value& msg) {
  bool ok = false;
  const qint64 eventNumber = Text(msg, "EventCurrentId").toLongLong(&ok);
  if (ok && m_replayMark > 0 && eventNumber > m_replayMark + 1) emit eventsMissed(m_replayMark + 1, eventNumber - 1);
  if (ok) m_replayMark = 0;
  if (ok && eventNumber > m_lastEventId) m_lastEventId = eventNumber;
  ReceivedEvent event;
  event.rtoID = Number(Text(msg, "RTO", "ID"));
  event.evID = Number(Text(msg, "Event", "ID"));
  event.eventType = Number(Text(msg, "Event", "Type"));
  event.name = Text(msg, "Event", "FriendlyName");
  event.date = Text(msg, "Date");
  event.time = Text(msg, "Time");
  event.param = Text(msg, "EventParametrs");
  event.rtoName = Text(msg, "RTO", "FriendlyName");
  emit eventRecieved(event);
}

void ServerConnector::TakeControllerLink(const Json::Value& msg) {
  const QString status = Text(msg, "CONNECTION_STATUS");
  if (status != "OK" && status != "Error") return;
  emit controllerLink(Number(Text(msg, "HARDWARE_ID")), status == "OK");
}

void ServerConnector::TakeActionList(const Json::Value& msg) {
  const int rtoType = Number(Text(msg, "RtoType", "ID"));
  m_rtoActions.RemoveActionsOfType(rtoType);
  JsonFrame::ForEachEntry(Member(msg, "ACTIONS"), [this, rtoType](const Json::Value& item) {
    m_rtoActions.AddAction(new RTOAction(Number(Text(item, "ID")), rtoType, Text(item, "FriendlyName")));
  });
}

void ServerConnector::TakeActionResult(const Json::Value& msg) {
  m_resultTag = Number(Text(msg, "TAG_ID"));
  emit dataRead(kActionResultRead, Text(msg, "result"));
}

// The login reply decides the login wait; outside a wait it means nothing.
void ServerConnector::TakeLoginReply(const Json::Value& msg) {
  if (!m_loginLoop) return;
  m_loginResult = Text(msg, "result") == "OK";
  m_loginOutcome = m_loginResult ? kLoginAccepted : kLoginRefused;
  m_loginLoop->quit();
  if (m_tcpConnect) emit m_tcpConnect->CheckLoginPasswordSignal();
}

void ServerConnector::stateChanged(QAbstractSocket::SocketState state) {
  qDebug() << "Socket state" << state;
  if (state != QAbstractSocket::UnconnectedState || !m_wiredForLoss) return;
  qDebug() << "Disconnect";
  emit connectLost(false);
}
