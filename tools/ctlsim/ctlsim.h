#pragma once
// Controller simulator: answers the controller protocol over UDP, TCP and a
// pseudo-terminal pair from a scenario, keeps a controller's state, and spoils its
// replies on request. Thread-safe; one I/O thread on plain POSIX sockets and poll().
#include <json/json.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controller.h"
#include "faults.h"

namespace ctlsim {

class Simulator {
 public:
  explicit Simulator(const Json::Value& scenario);   // scenario JSON (serial number, versions, zones, detectors, words, states, event log, clock, user rights)
  static bool LoadScenarioFile(const std::string& path, Json::Value& out, std::string* err);
  ~Simulator();                                      // stops everything
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  bool StartUdp(uint16_t port = 0);  uint16_t UdpPort() const;   // 127.0.0.1
  bool StartTcp(uint16_t port = 0);  uint16_t TcpPort() const;
  bool StartPty();                   std::string PtyPath() const; // the device the server opens; the sim sets raw mode on its side
  void Stop();
  void SetFaults(const Faults& f);   void ClearFaults();
  // state a controller keeps, changeable while running:
  void AppendEvent(const Json::Value& event);   // into the event log (raises the "events waiting" state-word bit)
  void SetTcoState(int zone, int tco, int state); // marks it as changed (raises the "marked states" bit)
  void SetTcoStateOf(int bcp, int tco, int state); // the same for a detector whose id carries sub-controller `bcp`
  uint32_t ClockSeconds() const;                 // controller clock, packed seconds since 2000-01-01
  size_t RequestCount(uint8_t command) const;    // requests received per command code
  size_t TotalRequests() const;
  std::vector<std::vector<uint8_t>> LastRequests(size_t n) const; // raw de-stuffed frames received, newest last
  int LastActionReturnCode() const; void SetActionReturnCode(int rc); // what action commands answer
  void LoseAcknowledgements(bool lose);  // event requests for an index acknowledge nothing

  // Further views of the state, for tests.
  bool Valid() const;                  // the scenario was read without error
  std::string Error() const;           // why not
  uint16_t Serial() const;
  void SetSerial(uint16_t serial);     // renumbered: answers to the new number, its detectors and their records carry it
  uint32_t StateWord() const;          // as the next reply would carry it
  size_t EventCount() const;
  size_t EventCursor() const;          // records acknowledged by the peer
  size_t DroppedEvents() const;        // events not appended because the log was full
  size_t MarkedCount() const;          // marked states not yet acknowledged
  void SetClockSeconds(uint32_t packed);
  ActionRecord LastAction() const;
  std::vector<std::vector<uint8_t>> ConfigUploads() const;  // raw datagrams that were no request frame
  size_t RepliesSent() const;          // replies released to a transport (pieces count once)
  size_t PiecesWaiting() const;        // reply pieces released but held for their delay
  int PtyLineRate() const;             // rate the peer set on the terminal (termios2), -1 without pty

  struct Impl;

 private:
  std::unique_ptr<Impl> d_;
};

}  // namespace ctlsim
