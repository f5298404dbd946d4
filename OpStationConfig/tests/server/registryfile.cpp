/*
 * Builds the object file's bytes in one zero-filled buffer. The last twelve header bytes hold the
 * next object id, the object count and a tag. Each object then fills its own 363-byte slot at
 * fixed offsets, and every other byte stays zero. SampleRegistry supplies a list of objects for
 * it.
 */
#include "registryfile.h"

#include <cstring>

namespace {

constexpr int kHeaderSize = 44;
constexpr int kEntrySize = 363;
constexpr int kTag = 0x1234567;

// Writes the low `bytes` bytes of v little-endian from `at`, so -1 becomes FF FF FF FF.
void PutLe(QByteArray& b, int at, int v, int bytes = 4) {
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<char>((static_cast<unsigned>(v) >> (8 * i)) & 0xFF);
}

}  // namespace

QByteArray MakeRegistryFile(const std::vector<RegistryObject>& objects) {
  // For example, three objects give 44 + 3 × 363 = 1133 bytes.
  QByteArray b(kHeaderSize + kEntrySize * static_cast<int>(objects.size()), '\0');
  PutLe(b, 32, static_cast<int>(objects.size()) + 1);  // next object id
  PutLe(b, 36, static_cast<int>(objects.size()));
  PutLe(b, 40, kTag);
  for (size_t i = 0; i < objects.size(); ++i) {
    const RegistryObject& o = objects[i];
    const int at = kHeaderSize + kEntrySize * static_cast<int>(i);
    const bool detector = o.type <= 9;
    PutLe(b, at, o.id);
    PutLe(b, at + 4, -1);                      // no parent zone
    PutLe(b, at + 8, o.parentSerial);
    b[at + 12] = static_cast<char>(detector ? 1 : 2);
    PutLe(b, at + 13, static_cast<int>(i) + 1, 2);  // controller or zone number
    b[at + 29] = static_cast<char>(o.type);
    // The name is copied by its UTF-8 byte count with no terminator, and the buffer's zero fill
    // ends it.
    std::memcpy(b.data() + at + 30, o.name.data(), o.name.size());
    PutLe(b, at + 94, -1);                     // state
  }
  return b;
}

std::vector<RegistryObject> SampleRegistry(int n) {
  std::vector<RegistryObject> objects;
  for (int i = 1; i <= n; ++i)
    objects.push_back({i, i % 2 ? 1 : 32, (i % 2 ? "ШС " : "Зона ") + std::to_string(i), 5001});
  return objects;
}
