/*
 * Builds a Users.cfg image byte by byte: a zero-filled buffer holding a 48-byte header, then one
 * 140-byte record per user. Strings are copied raw and integers are written little-endian.
 */
#include "usersfile.h"

#include <cstring>

namespace {
void Put(QByteArray& b, int at, const std::string& s) { std::memcpy(b.data() + at, s.data(), s.size()); }
void PutLe(QByteArray& b, int at, int v) {
  // Writes the low byte first, so 0x01020304 is stored as the bytes 04 03 02 01.
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((static_cast<unsigned>(v) >> (8 * i)) & 0xFF);
}
}  // namespace

QByteArray MakeUsersFile(const std::string& adminPassword, const std::vector<TestUser>& users) {
  QByteArray b(48 + 140 * static_cast<int>(users.size()), '\0');
  Put(b, 0, adminPassword);
  PutLe(b, 44, static_cast<int>(users.size()));
  for (size_t i = 0; i < users.size(); ++i) {
    // Record i starts after the header. With two users the second record begins at 48 + 140 = 188,
    // and the whole image is 328 bytes.
    const int at = 48 + 140 * static_cast<int>(i);
    Put(b, at, users[i].login);
    Put(b, at + 64, users[i].password);
    PutLe(b, at + 128, users[i].bcpUserId);
  }
  return b;
}
