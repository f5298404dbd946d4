#pragma once
// A demo site of one door (object 7), whose key 1 raises an event on it.
#include "serverprocess.h"

namespace servertest {

inline void WriteDemoDoor(ServerProcess& server) {
  server.WriteFile("Config/Demo/RtoDemoList.txt", R"({ "RtoList" : {
  "0" : { "RTO" : { "ID" : "7", "FriendlyName" : "Дверь" }, "RtoType" : { "ID" : "1" }, "RtoState" : {} } } }
)");
  server.WriteFile("Config/Demo/EventsDemoList.txt", R"(
{ "Signature" : "ID_RTO_DEMOEVENT", "KBDCode" : "1", "RTO" : { "ID" : "7" },
  "RtoState" : { "RtoStateId" : "260" }, "Event" : { "ID" : "260" }, "EventParametrs" : "" }
)");
}

}  // namespace servertest
