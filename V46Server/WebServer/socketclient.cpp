#include "socketclient.h"

#include <QString>
#include <QTimer>

std::atomic<int> SocketClient::mId0{0};

SocketClient::SocketClient() : id(mId0++) {}

SocketClient::~SocketClient() {
  // A timer may be the sender of the slot that releases this client; stopped, neither
  // fires for it again.
  for (QTimer* timer : {quietTimer, deadlineTimer}) {
    if (!timer) continue;
    timer->stop();
    timer->deleteLater();
  }
}

std::string SocketClient::GetLine() {
  const int lf = data.indexOf('\n');
  if (lf < 0) return std::string();
  const int end = lf + 1;
  const int textLength = static_cast<int>(qstrnlen(data.constData(), static_cast<uint>(end)));
  const QByteArray line = QString::fromUtf8(data.constData(), textLength).toUtf8();
  int next = end;
  while (next < data.size() && (data[next] == '\r' || data[next] == '\n')) ++next;
  data.remove(0, next);
  return line.toStdString();
}
