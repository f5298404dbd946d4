#pragma once
// Command line of the comparing drivers: "--key value" pairs, and the server builds to
// measure ("--server NAME=PATH[,VAR=VALUE...]", repeatable; none: this build's server).
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

class Options {
 public:
  Options(int argc, char** argv);
  int Int(const std::string& key, int def) const;
  // A comma-separated list of numbers, e.g. "--subscribers 1,20,100".
  std::vector<int> Ints(const std::string& key, const std::vector<int>& def) const;
  std::vector<std::string> All(const std::string& key) const;
  bool Ok() const { return mOk; }

 private:
  std::multimap<std::string, std::string> mValues;
  bool mOk = true;
};

// One server build to measure: its name in the report, its binary (empty: this build's)
// and the environment variables it runs with (such as QT_NO_GLIB=1).
struct ServerVariant {
  std::string name;
  std::string binary;
  std::vector<std::pair<std::string, std::string>> env;
};
std::vector<ServerVariant> ServerVariants(const Options& options);

// Sets a variant's environment for the server started while it lives, then restores it.
class ScopedEnv {
 public:
  explicit ScopedEnv(const ServerVariant& variant);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::vector<std::pair<std::string, std::pair<bool, std::string>>> mSaved;  // name, (was set, value)
};

// Runs every server build and mosquitto (`server` null) once per round, the order reversed
// every other round, so that a drift of the shared machine falls on every side alike.
void AlternateRounds(int rounds, const std::vector<ServerVariant>& servers,
                     const std::function<void(int round, const ServerVariant* server)>& run);

}  // namespace bench
