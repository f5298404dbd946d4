/*
 * Turns a socket error or a timeout into the Russian text shown to the user.
 */
#include "connecterror.h"

namespace {

struct Reason {
  QAbstractSocket::SocketError error;
  const char* text;
};

const Reason kReasons[] = {
    {QAbstractSocket::ConnectionRefusedError, "сервер не принимает подключения по этому адресу и порту"},
    {QAbstractSocket::HostNotFoundError, "адрес сервера не найден"},
    {QAbstractSocket::NetworkError, "нет маршрута к адресу сервера"},
    {QAbstractSocket::SocketTimeoutError, "сервер не отвечает"},
    {QAbstractSocket::SocketAccessError, "нет прав на подключение"},
    {QAbstractSocket::RemoteHostClosedError, "сервер закрыл соединение"},
};

}  // namespace

QString ConnectErrorText(QAbstractSocket::SocketError error, const QString& systemText) {
  // An error not listed in kReasons keeps this generic reason.
  QString reason = "ошибка сети";
  for (const Reason& r : kReasons)
    if (r.error == error) reason = QString::fromUtf8(r.text);
  // An empty system text adds no brackets.
  return systemText.isEmpty() ? reason : reason + " (" + systemText + ")";
}

QString ConnectTimeoutText(int waitedMs) {
  // Rounds up to whole seconds: 1500 ms gives 2 s, 1 ms gives 1 s, 0 gives 0.
  return QString("сервер не ответил за %1 с").arg((waitedMs + 999) / 1000);
}
