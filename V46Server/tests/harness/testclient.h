#pragma once
// A blocking client of the server's JSON protocol for tests: frames are styled JSON
// followed by 0xF8 0xEF. It cuts frames itself, independently of the server's reader.
#include <QByteArray>
#include <QTcpSocket>
#include <json/json.h>
#include <string>

class TestClient {
 public:
  bool Connect(quint16 port = 8081, int timeoutMs = 3000);
  void Close();
  bool SendRaw(const QByteArray& bytes);
  bool Send(const Json::Value& message);
  // Sends {"Signature": signature} plus the members of `extra`.
  bool SendSignature(const std::string& signature, const Json::Value& extra = Json::Value());
  // The next frame, or a null value after the time-out.
  Json::Value Read(int timeoutMs = 3000);
  // Reads frames until one with that Signature arrives (others are kept for later reads).
  Json::Value ReadUntil(const std::string& signature, int timeoutMs = 3000);
  // Sends a request and waits for the reply with the same Signature.
  Json::Value Request(const std::string& signature, const Json::Value& extra = Json::Value(), int timeoutMs = 3000);
  bool Login(const std::string& login, const std::string& password);
  // The administrator's login of the console (the root connection) with `password`.
  bool LoginRoot(const std::string& password);
  // Whether a frame of that Signature has come before the reply to a ping sent now: the
  // server answers a connection in order, so what it sent before is in by then. The frames
  // stay for later reads. For a check that something did not come, without a fixed wait.
  bool CameBeforePing(const std::string& signature, int timeoutMs = 10000);
  // True when the server closed the connection within the time.
  bool WaitClosed(int timeoutMs = 3000);
  QTcpSocket& Socket() { return mSocket; }

 private:
  bool TakeFrame(Json::Value& out);
  QTcpSocket mSocket;
  QByteArray mBuffer;
  std::vector<Json::Value> mHeld;
};
