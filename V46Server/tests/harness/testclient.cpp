/*
 * Drives one client connection over a blocking QTcpSocket. Frames go out as JSON followed by the
 * protocol's end mark, and incoming bytes collect in mBuffer until TakeFrame cuts a whole frame
 * out. Read serves frames parked in mHeld before touching the socket, and ReadUntil parks every
 * frame it skips there, so later reads still see them in arrival order. Request pairs a send with
 * ReadUntil on the same signature, and the login helpers and CameBeforePing build on it.
 */
#include "testclient.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "jsonframe.h"

bool TestClient::Connect(quint16 port, int timeoutMs) {
  mSocket.connectToHost("127.0.0.1", port);
  return mSocket.waitForConnected(timeoutMs);
}

void TestClient::Close() { mSocket.abort(); }

bool TestClient::SendRaw(const QByteArray& bytes) {
  if (mSocket.write(bytes) != bytes.size()) return false;
  // A failed wait still counts as sent when nothing is left queued, as when every byte went out
  // before the wait began.
  return mSocket.waitForBytesWritten(3000) || mSocket.bytesToWrite() == 0;
}

bool TestClient::Send(const Json::Value& message) {
  const std::string frame = JsonFrame::Frame(message);
  return SendRaw(QByteArray(frame.data(), static_cast<int>(frame.size())));
}

bool TestClient::SendSignature(const std::string& signature, const Json::Value& extra) {
  Json::Value m = extra.isObject() ? extra : Json::Value(Json::objectValue);
  m["Signature"] = signature;
  return Send(m);
}

bool TestClient::TakeFrame(Json::Value& out) {
  const int mark = mBuffer.indexOf("\xF8\xEF");
  if (mark < 0) return false;
  const QByteArray text = mBuffer.left(mark);
  mBuffer.remove(0, mark + 2);
  // Returns true whenever a frame was cut out of mBuffer, whatever Parse made of its text.
  out = Json::Value();
  JsonFrame::Parse(text.constData(), text.constData() + text.size(), out);
  return true;
}

Json::Value TestClient::Read(int timeoutMs) {
  if (!mHeld.empty()) {
    Json::Value v = mHeld.front();
    mHeld.erase(mHeld.begin());
    return v;
  }
  QElapsedTimer t;
  t.start();
  Json::Value v;
  while (!TakeFrame(v)) {
    const qint64 left = timeoutMs - t.elapsed();
    if (left <= 0) return Json::Value();
    // Waits at most 100 ms at a time so the deadline is checked again; a socket no longer
    // connected with nothing buffered ends the read at once with a null value.
    if (mSocket.bytesAvailable() == 0 && !mSocket.waitForReadyRead(static_cast<int>(qMin<qint64>(left, 100)))) {
      if (mSocket.state() != QAbstractSocket::ConnectedState && mSocket.bytesAvailable() == 0) return Json::Value();
      continue;
    }
    mBuffer += mSocket.readAll();
  }
  return v;
}

Json::Value TestClient::ReadUntil(const std::string& signature, int timeoutMs) {
  // Frames held from earlier calls are searched first, oldest first.
  for (size_t i = 0; i < mHeld.size(); ++i) {
    if (JsonFrame::GetString(mHeld[i], "Signature") == signature) {
      Json::Value v = mHeld[i];
      mHeld.erase(mHeld.begin() + static_cast<long>(i));
      return v;
    }
  }
  QElapsedTimer t;
  t.start();
  std::vector<Json::Value> others;
  Json::Value found;
  while (t.elapsed() < timeoutMs) {
    std::vector<Json::Value> saved;
    // mHeld is set aside during the Read so that Read takes from the socket instead of handing
    // back a held frame again; it is put back right after.
    saved.swap(mHeld);
    Json::Value v = Read(static_cast<int>(qMax<qint64>(1, timeoutMs - t.elapsed())));
    mHeld = saved;
    if (v.isNull()) break;
    if (JsonFrame::GetString(v, "Signature") == signature) {
      found = v;
      break;
    }
    others.push_back(v);
  }
  // Skipped frames go behind the older held ones, keeping arrival order; when the signature never
  // came they stay held and a null value is returned.
  mHeld.insert(mHeld.end(), others.begin(), others.end());
  return found;
}

Json::Value TestClient::Request(const std::string& signature, const Json::Value& extra, int timeoutMs) {
  if (!SendSignature(signature, extra)) return Json::Value();
  return ReadUntil(signature, timeoutMs);
}

namespace {
bool Authorize(TestClient& c, const std::string& login, const std::string& password, bool root) {
  Json::Value m(Json::objectValue);
  m["Login"] = login;
  m["Password"] = password;
  if (root) m["RootUser"] = "1";
  return JsonFrame::GetString(c.Request("ID_AUTHORIZATION", m), "result") == "OK";
}
}  // namespace

bool TestClient::Login(const std::string& login, const std::string& password) {
  return Authorize(*this, login, password, false);
}

bool TestClient::LoginRoot(const std::string& password) { return Authorize(*this, "admin", password, true); }

bool TestClient::CameBeforePing(const std::string& signature, int timeoutMs) {
  // ReadUntil leaves every frame that came before the ping's answer in mHeld, so looking there
  // tells whether `signature` came first; a missing answer is recorded as a test failure, but the
  // check still runs.
  if (Request("ID_PING", Json::Value(), timeoutMs).isNull()) ADD_FAILURE() << "no answer to the ping";
  for (const Json::Value& held : mHeld)
    if (JsonFrame::GetString(held, "Signature") == signature) return true;
  return false;
}

bool TestClient::WaitClosed(int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < timeoutMs) {
    if (mSocket.state() == QAbstractSocket::UnconnectedState) return true;
    // Waiting on the socket lets it notice the close, and whatever arrives meanwhile is kept in
    // mBuffer for later reads.
    mSocket.waitForReadyRead(50);
    mBuffer += mSocket.readAll();
  }
  return mSocket.state() == QAbstractSocket::UnconnectedState;
}
