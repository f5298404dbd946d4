#pragma once
// The real server with simulated controllers streaming events, for the overload tests and
// the fan-out benchmarks. Each controller (UDP on loopback, serial 101, 102, ...) has one
// zone of four detectors; every event carries its controller's own running number at the
// end of its parameter text ("... N<number>"), so that a subscriber can check each
// controller's events: every one, once and in order.
#include <json/json.h>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ctlsim.h"
#include "serverprocess.h"

namespace streamsite {

constexpr int kFirstSerial = 101;
constexpr int kDetectors = 4;

struct Site {
  std::vector<std::unique_ptr<ctlsim::Simulator>> sims;
  std::unordered_map<long, int> controllerOf;  // object id -> controller index (0, 1, ...)
  Json::Value subscription;                    // ID_SET_LIST_RTO_EVENTS of every object, mark "0"
};

// The server's device list entry of a simulated controller on loopback (UDP, no clock set).
Json::Value DeviceEntry(int serial, uint16_t port);

// Starts `controllers` simulated controllers and the server configured for them (root
// "admin"/"adminpw", operator "op"/"pw"), and loads every controller's objects; false with
// a line on standard error when something did not come up.
bool Load(ServerProcess& server, int controllers, Site& site);

// The requests of a controller link with nothing else to do (version and state word).
size_t IdleRequests(const ctlsim::Simulator& sim);

// Waits until every controller's link has read the states of its detectors and gone back to
// its idle requests; false when that did not happen within `ms`.
bool WaitSettled(const Site& site, int ms = 10000);

// Puts event `number` of controller `controller` into that controller's log; the number in
// its parameter text wraps after 65535.
void AppendEvent(Site& site, int controller, int number);

// The controller's running number at the end of an event's parameter text, -1 when none.
long NumberOf(const std::string& parameter);

}  // namespace streamsite
