#pragma once
// Why a round of a benchmark cannot count: a round that lost, repeated or could not tell a
// message, or whose peer closed a connection, measured something else than the figure it
// stands for, so it is printed as failed with its causes and left out of the medians.
// Header-only, like the medians beside it.
#include <cstddef>
#include <map>
#include <string>

namespace bench {

class RoundCauses {
 public:
  // Adds "<count> <what>" when count is above 0.
  void Count(const char* what, size_t count) {
    if (count > 0) Add(std::to_string(count) + " " + what);
  }
  void Add(const std::string& cause) { mText += (mText.empty() ? "" : ", ") + cause; }
  bool Failed() const { return !mText.empty(); }
  // "" for a round that counts; otherwise "  FAILED: <causes>", to append to its line.
  std::string Verdict() const { return Failed() ? "  FAILED: " + mText : std::string(); }

 private:
  std::string mText;
};

// The rounds of each side and those of them that failed, for the closing table.
class RoundTally {
 public:
  void Take(const std::string& side, const RoundCauses& causes) {
    ++mRounds[side];
    if (causes.Failed()) ++mFailed[side];
  }
  size_t Failed(const std::string& side) const { return Of(mFailed, side); }
  // "failed rounds F of R" for the closing table (the medians are of the others).
  std::string Summary(const std::string& side) const {
    return "failed rounds " + std::to_string(Failed(side)) + " of " + std::to_string(Of(mRounds, side));
  }

 private:
  static size_t Of(const std::map<std::string, size_t>& m, const std::string& side) {
    const auto it = m.find(side);
    return it == m.end() ? 0 : it->second;
  }
  std::map<std::string, size_t> mRounds, mFailed;
};

}  // namespace bench
