#pragma once
// The real server with simulated controllers (UDP on loopback) for the workstation's tests:
// each controller has one zone, named after its building, of two intrusion detectors (1 and
// 2), armed. The root connection manages the server; the operator "op"/"pw" is the
// workstation's login.
#include <QString>
#include <json/json.h>
#include <map>
#include <memory>
#include <vector>

#include "ctlsim.h"
#include "serverprocess.h"
#include "testclient.h"

class RealSite {
 public:
  static constexpr int kDetectors = 2;
  // Controllers and the names of their zones.
  explicit RealSite(const std::map<int, QString>& buildings);

  // Writes the server's configuration into `server`'s directory (the operator left out:
  // a server that refuses the workstation's login) and starts it; false with a line on
  // standard error when something did not come up.
  bool Start(ServerProcess& server, bool withOperator = true);
  // The root connection again, to the server started anew.
  bool Reconnect();
  // Reads the controllers' objects into the registry, one controller after the other.
  bool Load(const std::vector<int>& order);
  // The object id of the controller's zone (detector 0) or detector, 0 when none.
  int IdOf(int serial, int detector) const;
  // Every object's id, from the registry.
  int Objects() const { return int(m_ids.size()); }
  ctlsim::Simulator& Sim(int serial) { return *m_sims.at(serial); }
  TestClient& Root() { return m_root; }
  // The controller deleted on the server (its objects leave the registry).
  bool Delete(int serial);

  // An alarm of the detector (state 260), with or without its event (event 260 at `time`,
  // packed seconds since 2000-01-01).
  void RaiseAlarm(int serial, int detector);
  void AppendEvent(int serial, int detector, int event, uint32_t time);

 private:
  bool ReadIds();

  std::map<int, std::unique_ptr<ctlsim::Simulator>> m_sims;
  std::map<int, QString> m_buildings;
  std::map<std::string, int> m_ids;  // "serial detector" (zones: "serial 0") -> object id
  ServerProcess* m_server = nullptr;
  TestClient m_root;
};
