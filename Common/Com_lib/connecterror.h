#pragma once
// Why a connection to the server could not be made, as the user is told it.
#include <QAbstractSocket>
#include <QString>

// The reason in Russian, the system's own text after it in brackets.
QString ConnectErrorText(QAbstractSocket::SocketError error, const QString& systemText);
// A connection that did not come up within the wait.
QString ConnectTimeoutText(int waitedMs);
