#pragma once
// What the server says about a fault while it runs (standard error, the console) and the
// alarms that reach a workstation meanwhile: the watch of the tests of files that cannot
// be written.
#include <csignal>
#include <json/json.h>
#include <pwd.h>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "eventwait.h"
#include "jsonframe.h"
#include "serverprocess.h"
#include "streamsite.h"
#include "testclient.h"

namespace servertest {

// How often the server's standard error holds `part`, once it does or `ms` passed.
inline int OnStderr(ServerProcess& server, const char* part, int ms = 0) {
  WaitUntil([&] {
    server.TakeOutput();  // the test runs no event loop that would read it
    return server.Stderr().contains(part);
  }, ms);
  return server.Stderr().count(part);
}

// The "Problem" marks of the log records told to the console so far that hold `part`
// (read up to a ping's answer; the records read are gone for the next call).
inline std::vector<std::string> ConsoleMarks(TestClient& root, const std::string& part) {
  root.SendSignature("ID_PING");
  std::vector<std::string> marks;
  for (Json::Value m = root.Read(10000); !m.isNull() && JsonFrame::GetString(m, "Signature") != "ID_PING";
       m = root.Read(10000))
    if (JsonFrame::GetString(m, "Signature") == "ID_LOG_RECORD" &&
        JsonFrame::GetString(m, "LogRecord").find(part) != std::string::npos)
      marks.push_back(JsonFrame::GetString(m, "Problem"));
  return marks;
}

inline int ToldToConsole(TestClient& root, const std::string& part) {
  return static_cast<int>(ConsoleMarks(root, part).size());
}

// The controllers' running numbers of the alarms that arrive until `count` came or 10 s
// pass without one.
inline std::set<long> ReadAlarms(TestClient& op, size_t count) {
  std::set<long> numbers;
  while (numbers.size() < count) {
    const Json::Value v = op.ReadUntil("ID_RTO_EVENT", 10000);
    if (v.isNull()) break;
    numbers.insert(streamsite::NumberOf(JsonFrame::GetString(v, "EventParametrs")));
  }
  return numbers;
}

// The user the server runs as where root is to own what it cannot write; null unless the
// test runs as root.
inline const passwd* Nobody() { return ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr; }

// The site's server started once as root (the files of a new installation and the
// controller's objects), then again as nobody; false when that cannot be done here.
inline bool LoadAsNobody(ServerProcess& server, streamsite::Site& site) {
  const passwd* nobody = Nobody();
  return nobody && streamsite::Load(server, 1, site) && server.Stop(SIGTERM) == 0 &&
         server.RunAs(nobody->pw_uid, nobody->pw_gid) && server.Start();
}

}  // namespace servertest
