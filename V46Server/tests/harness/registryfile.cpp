#include "registryfile.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {
constexpr int kHeader = 44, kEntry = 363;  // the header, then one record an object
}  // namespace

QByteArray MakeRegistryFile(const std::vector<int>& serials, int objects) {
  // A std::string, whose data() g++ sees as the whole buffer: QByteArray's detaching
  // data() may, as far as it can tell, be the empty shared array.
  std::string file(kHeader + kEntry * objects, '\0');
  char* h = &file[0];
  std::memcpy(h, "01.01.2026 00:00:00", 19);
  const int32_t next = 1, count = objects, tag = 0x1234567;
  std::memcpy(h + 32, &next, 4);
  std::memcpy(h + 36, &count, 4);
  std::memcpy(h + 40, &tag, 4);
  const int perController = objects / static_cast<int>(serials.size());
  for (int i = 0; i < objects; ++i) {
    char* e = h + kHeader + kEntry * i;
    const int serial = serials[static_cast<size_t>(i / perController)];
    const bool zone = i % perController == 0;
    const int32_t id = i + 1, parentZone = zone ? -1 : i - i % perController + 1, state = 0;
    const uint32_t parent = static_cast<uint32_t>(serial);
    const uint16_t bcp = static_cast<uint16_t>(serial), tco = static_cast<uint16_t>(i % perController);
    std::memcpy(e, &id, 4);
    std::memcpy(e + 4, &parentZone, 4);
    std::memcpy(e + 8, &parent, 4);
    e[12] = zone ? 2 : 1;  // zone, detector
    if (zone) {
      e[13] = 1;  // zone number 1
    } else {
      std::memcpy(e + 13, &bcp, 2);
      std::memcpy(e + 15, &tco, 2);
    }
    e[29] = zone ? 32 : 1;
    const std::string name = "Объект " + std::to_string(i);
    std::memcpy(e + 30, name.data(), name.size());
    std::memcpy(e + 94, &state, 4);
  }
  return QByteArray::fromStdString(file);
}
