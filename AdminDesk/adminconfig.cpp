/*
 * Reads and writes the single fixed-size IP_CONFIG record of AdminConfig.dat in the given
 * directory. The file's content is the record's raw bytes, and the address field is turned to and
 * from QString as UTF-8.
 */
#include "adminconfig.h"

#include <QFile>
#include <cstring>

#include "wholefile.h"

QString AdminConfigPath(const QString& dir) { return dir + "/AdminConfig.dat"; }

bool CheckIpAddress(const QString& dir, IP_CONFIG& config) {
  QFile file(AdminConfigPath(dir));
  if (!file.open(QIODevice::ReadOnly)) return false;
  IP_CONFIG read{};
  // A short file is rejected, so a partly written record never reaches `config`, which stays
  // untouched on every false return.
  if (file.read(reinterpret_cast<char*>(&read), sizeof read) != static_cast<qint64>(sizeof read)) return false;
  read.ipaddress[sizeof read.ipaddress - 1] = '\0';  // a file without the NUL stays inside the field
  config = read;
  return true;
}

bool SaveIpAddressServer(const QString& dir, const QString& ip, int port, IP_CONFIG& config, QString* error) {
  std::memset(&config, 0, sizeof config);
  // Cut to kMaxAddressBytes so that the last byte of the field, zeroed above, stays the
  // terminator.
  const QByteArray bytes = ip.toUtf8().left(kMaxAddressBytes);
  std::memcpy(config.ipaddress, bytes.constData(), static_cast<size_t>(bytes.size()));
  config.port = port;
  return WriteWholeFile(AdminConfigPath(dir), QByteArray(reinterpret_cast<const char*>(&config), sizeof config), error);
}

QString AddressOf(const IP_CONFIG& config) {
  return QString::fromUtf8(config.ipaddress, static_cast<int>(strnlen(config.ipaddress, sizeof config.ipaddress)));
}

bool AddressFits(const QString& ip) {
  const QByteArray bytes = ip.toUtf8();
  return !bytes.isEmpty() && bytes.size() <= kMaxAddressBytes && !bytes.contains('\0');
}
