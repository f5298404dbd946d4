// Framing reader cost per byte for 1 KB, 100 KB and 1 MB frames fed in 1460-byte chunks
// and byte by byte, against JsonCpp parsing the same frame texts alone.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "jsonframe.h"
#include "keyedlist.h"
#include "reader2.h"

namespace {

using Clock = std::chrono::steady_clock;

// Appends one entry at a time and renders the styled text again after each, stopping at the first
// text of at least `bytes`. The full re-rendering and the copy of the list into v cost only setup
// time.
std::string MakeFrameText(size_t bytes) {
  Json::Value v(Json::objectValue);
  v["Signature"] = "ID_RTO_EVENT";
  Json::Value list(Json::objectValue);
  for (int i = 0; JsonFrame::StyledText(v).size() < bytes; ++i) {
    JsonFrame::AppendEntry(list, Json::Value(Json::objectValue))["Name"] = "Зона охраны " + std::to_string(i);
    v["RtoList"] = list;
  }
  return JsonFrame::StyledText(v);
}

// Median seconds of `runs` runs of fn.
template <typename F>
double Median(int runs, F fn) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    auto a = Clock::now();
    fn();
    t.push_back(std::chrono::duration<double>(Clock::now() - a).count());
  }
  // With 5 runs this takes the third-fastest time; with an even count, the upper of the two middle
  // ones. `runs` must be at least one.
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// A fresh reader per run takes `frames` copies of the frame one after another. After each chunk
// every complete value is drained, so fed byte by byte, GetValue is called once per byte.
double FeedSeconds(const std::string& frame, size_t chunk, int frames, int runs) {
  return Median(runs, [&] {
    Json::Reader2 r;
    for (int f = 0; f < frames; ++f) {
      for (size_t at = 0; at < frame.size(); at += chunk) {
        r.AddData(frame.data() + at, static_cast<int>(std::min(chunk, frame.size() - at)));
        Json::Value v;
        while (r.GetValue(v)) {
        }
      }
    }
  });
}

// Parses the text without its end mark, so only JsonCpp's own work is timed.
double ParseSeconds(const std::string& text, int frames, int runs) {
  return Median(runs, [&] {
    for (int f = 0; f < frames; ++f) {
      Json::Value v;
      JsonFrame::Parse(text, v);
    }
  });
}

}  // namespace

int main() {
  const size_t sizes[] = {1024, 100 * 1024, 1024 * 1024};
  std::printf("%-8s %-10s %14s %14s %10s\n", "frame", "feeding", "ns/byte", "parse ns/byte", "vs parse");
  double first[2] = {0, 0}, last[2] = {0, 0};
  for (size_t size : sizes) {
    const std::string text = MakeFrameText(size);
    const std::string frame = text + "\xF8\xEF";
    // About 4 MB of input per run. For example, a frame just over 100 KB gives 40 frames, and a
    // frame just over 1 MB gives 3. The max keeps at least one.
    const int frames = static_cast<int>(std::max<size_t>(1, (4u << 20) / frame.size()));
    // Divides by the frame size including the end mark, so the parse and feed columns share one
    // denominator.
    const double parse = ParseSeconds(text, frames, 5) / (frames * static_cast<double>(frame.size())) * 1e9;
    const size_t chunks[] = {1460, 1};
    for (int c = 0; c < 2; ++c) {
      const double feed =
          FeedSeconds(frame, chunks[c], frames, c == 0 ? 5 : 3) / (frames * static_cast<double>(frame.size())) * 1e9;
      std::printf("%-8zu %-10s %14.2f %14.2f %9.2fx\n", frame.size(), c == 0 ? "1460" : "byte", feed, parse,
                  parse / feed);
      // first keeps the 1 KB row and last ends on the 1 MB row; their quotient is the growth
      // printed below.
      if (size == sizes[0]) first[c] = feed;
      last[c] = feed;
    }
  }
  std::printf("growth of cost per byte from 1 KB to 1 MB frames: chunked %.2fx, byte by byte %.2fx\n",
              last[0] / first[0], last[1] / first[1]);
  std::printf("(\"vs parse\" is the reader's throughput relative to JsonCpp parsing the same text alone)\n");
  return 0;
}
