// The object file and controller event records from outside bytes: the first 16 bytes are
// an event record of controller 4660, the rest is RtoConfig.cfg. The file is loaded, and
// the record is rendered as a protocol line and as an object event against what was loaded.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdint>
#include <cstring>
#include <unistd.h>

#include <json/json.h>

#include "cbcp.h"
#include "rtoregistry.h"

namespace {

CBcp& Controller() {
  static CBcp* bcp = new CBcp(4660, "127.0.0.1", "255.255.255.0", "0.0.0.0", 0, udp, 2000, nullptr, nullptr);
  return *bcp;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < sizeof(ProtocolRecord)) return 0;
  ProtocolRecord record;
  std::memcpy(&record, data, sizeof record);
  static const QString path = QDir::tempPath() + QString("/rtoconfig_fuzz_%1.cfg").arg(getpid());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return 0;
  f.write(reinterpret_cast<const char*>(data + sizeof record), static_cast<qint64>(size - sizeof record));
  f.close();
  RtoRegistry& reg = Registry();
  reg.Load(path);
  for (int i = 0; i < reg.Count(); ++i) reg.NameWithZone(i);
  const QString line = Controller().CreateStringProtocolRecord(&record);
  delete Controller().CreateControllerEvent(&record);
  (void)line;
  return 0;
}
