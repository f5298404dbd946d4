#pragma once
// A mosquitto broker on loopback for the comparisons, in a temporary directory of its own.
#include <QProcess>
#include <QTemporaryDir>
#include <cstdint>
#include <string>

namespace bench {

class Broker {
 public:
  // `extraConf`: further lines of its configuration file.
  explicit Broker(uint16_t port, const std::string& extraConf = "");
  ~Broker();
  Broker(const Broker&) = delete;
  Broker& operator=(const Broker&) = delete;

  // Starts it and waits until its port accepts connections.
  bool Start();
  long Pid() const { return static_cast<long>(mProcess.processId()); }
  uint16_t Port() const { return mPort; }

 private:
  uint16_t mPort;
  std::string mExtraConf;
  QTemporaryDir mDir;
  QProcess mProcess;
};

// Waits up to `ms` until 127.0.0.1:port accepts a connection.
bool WaitForPort(uint16_t port, int ms);

}  // namespace bench
