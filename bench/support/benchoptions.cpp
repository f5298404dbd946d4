/*
 * Parses "--key value" command lines into a multimap, so a key may repeat, and reads them back
 * with getters that fall back to defaults. ServerVariants turns each --server value into a name, a
 * binary and a list of environment assignments. ScopedEnv applies one variant's environment for as
 * long as it lives. AlternateRounds decides the order of the runs: every variant, then a last side
 * passed as null.
 */
#include "benchoptions.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace bench {

Options::Options(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string key = argv[i];
    // An argument that doesn't start with "--", or a key in last place with no value after it,
    // clears mOk, but parsing goes on with the next argument.
    if (key.rfind("--", 0) != 0 || i + 1 >= argc) {
      std::fprintf(stderr, "unexpected argument %s (options are --key value)\n", key.c_str());
      mOk = false;
      continue;
    }
    // The pre-increment consumes the value. Repeated keys are all kept, which All relies on.
    mValues.emplace(key.substr(2), argv[++i]);
  }
}

int Options::Int(const std::string& key, int def) const {
  const auto it = mValues.find(key);
  // atoi yields 0 for text that isn't a number, so a bad value arrives as 0 rather than as an
  // error.
  return it == mValues.end() ? def : std::atoi(it->second.c_str());
}

std::vector<int> Options::Ints(const std::string& key, const std::vector<int>& def) const {
  const auto it = mValues.find(key);
  if (it == mValues.end()) return def;
  std::vector<int> out;
  std::stringstream list(it->second);
  for (std::string item; std::getline(list, item, ',');)
    if (std::atoi(item.c_str()) > 0) out.push_back(std::atoi(item.c_str()));
  return out;
}

std::vector<std::string> Options::All(const std::string& key) const {
  std::vector<std::string> out;
  for (auto [it, end] = mValues.equal_range(key); it != end; ++it) out.push_back(it->second);
  return out;
}

std::vector<ServerVariant> ServerVariants(const Options& options) {
  std::vector<ServerVariant> out;
  for (const std::string& spec : options.All("server")) {
    ServerVariant v;
    std::stringstream parts(spec);
    std::string first;
    std::getline(parts, first, ',');
    const size_t eq = first.find('=');
    // The text before the first comma is split at '='. Without an '=' the whole text is the name
    // and the binary stays empty. Later parts without an '=' are ignored.
    v.name = eq == std::string::npos ? first : first.substr(0, eq);
    if (eq != std::string::npos) v.binary = first.substr(eq + 1);
    for (std::string assignment; std::getline(parts, assignment, ',');) {
      const size_t at = assignment.find('=');
      if (at != std::string::npos) v.env.emplace_back(assignment.substr(0, at), assignment.substr(at + 1));
    }
    out.push_back(v);
  }
  // With no --server option there is one variant named "server", with an empty binary and no
  // variables.
  if (out.empty()) out.push_back({"server", "", {}});
  return out;
}

ScopedEnv::ScopedEnv(const ServerVariant& variant) {
  for (const auto& [name, value] : variant.env) {
    const char* old = std::getenv(name.c_str());
    // Records whether the variable was set, and its old value, before overwriting it.
    mSaved.push_back({name, {old != nullptr, old ? old : ""}});
    ::setenv(name.c_str(), value.c_str(), 1);
  }
}

ScopedEnv::~ScopedEnv() {
  // Restores in reverse order, so a name assigned twice ends up with the value it had before the
  // first assignment.
  for (auto it = mSaved.rbegin(); it != mSaved.rend(); ++it) {
    if (it->second.first) ::setenv(it->first.c_str(), it->second.second.c_str(), 1);
    else ::unsetenv(it->first.c_str());
  }
}

void AlternateRounds(int rounds, const std::vector<ServerVariant>& servers,
                     const std::function<void(int round, const ServerVariant* server)>& run) {
  const size_t sides = servers.size() + 1;  // every server build, then mosquitto
  for (int round = 1; round <= rounds; ++round) {
    for (size_t k = 0; k < sides; ++k) {
      // Odd rounds go forward and even rounds go backward. With two servers, sides is 3: round 1
      // runs 0,1,2 and round 2 runs 2,1,0. Side 2 is past servers and is passed as null.
      const size_t side = round % 2 ? k : sides - 1 - k;
      run(round, side < servers.size() ? &servers[side] : nullptr);
    }
  }
}

}  // namespace bench
