#pragma once
// The listening socket of the client port: hands each accepted connection over as a bare
// descriptor, which the connection reads and writes itself.
#include <QTcpServer>
#include <functional>

class ListeningSocket : public QTcpServer {
 public:
  using Accepted = std::function<void(qintptr descriptor)>;
  explicit ListeningSocket(Accepted accepted) : mAccepted(std::move(accepted)) {}

 protected:
  void incomingConnection(qintptr descriptor) override { mAccepted(descriptor); }

 private:
  Accepted mAccepted;
};
