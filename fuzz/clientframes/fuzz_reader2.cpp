// Arbitrary bytes fed to the framing reader in chunks whose sizes come from the input.
#include <cstddef>
#include <cstdint>

#include "reader2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Json::Reader2 reader;
  reader.SetLimit(64 * 1024);
  reader.SetValueLimit(size > 0 ? data[0] : 0);  // 0: any number of values
  size_t at = 0;
  while (at < size) {
    const size_t chunk = 1 + data[at] % 64;
    const size_t n = chunk < size - at ? chunk : size - at;
    if (!reader.AddData(reinterpret_cast<const char*>(data + at), static_cast<int>(n))) break;
    at += n;
    Json::Value v;
    while (reader.TakeFrame(v) != Json::Reader2::kNoFrame) {
    }
  }
  return 0;
}
