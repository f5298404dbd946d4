// The files the server reads back at start-up, from outside bytes. The first byte picks
// the reader: Users.cfg (its image must survive a write and a second read unchanged),
// SaveProtQue.dat (at most 999 events, each text within its slot) or the demo events.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

#include "demoreader.h"
#include "eventring.h"
#include "usersconfig.h"

namespace {

void UsersFile(const QByteArray& bytes) {
  UsersConfig first;
  if (first.Parse(bytes) != UsersConfig::kParsed) return;
  UsersConfig second;
  if (second.Parse(first.Serialize()) != UsersConfig::kParsed) std::abort();
  if (second.sAdminPassword != first.sAdminPassword || second.usersImem.size() != first.usersImem.size()) std::abort();
  for (size_t i = 0; i < first.usersImem.size(); ++i) {
    const UserItem &a = first.usersImem[i], &b = second.usersImem[i];
    if (a.login != b.login || a.password != b.password || a.bcpUserId != b.bcpUserId) std::abort();
  }
}

void ReadRingFile(const QByteArray& bytes) {
  static const QString path = QDir::tempPath() + QString("/server_files_fuzz_%1.dat").arg(getpid());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) return;
  f.close();
  EventRing ring(path);
  ring.Read();
  if (ring.Records().size() >= EventRing::kSlots) std::abort();
  for (const RTO_EVENT_STATE_BUFFER* r : ring.Records())
    if (r->Text().size() > sizeof r->buf) std::abort();
  ring.HighestEventId();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
  switch (data[0] % 3) {
    case 0:
      UsersFile(bytes);
      break;
    case 1:
      ReadRingFile(bytes);
      break;
    default:
      ReadDemoRecords(bytes);
      break;
  }
  return 0;
}
