// Bytes from a server fed to the connector's dispatcher in chunks whose sizes come from the
// input: every message shape ends in a signal or is dropped, never in a crash.
#include <QSet>
#include <cstddef>
#include <cstdint>

#include "rtoobject.h"
#include "serverconnector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ServerConnector connector;
  // The objects built are the caller's: a new full list forgets the old ones, so they are
  // collected at every list signal and freed at the end.
  QSet<RTOObject*> objects;
  QObject::connect(&connector, &ServerConnector::dataRead, [&](int, QString) {
    for (RTOObject* oo : connector.GetRTOList()) objects.insert(oo);
  });
  // Lists are read only as answers: a few of each kind are asked for first (without a
  // socket nothing is sent).
  QList<int> ids{1};
  for (int i = 0; i < 4; ++i) {
    connector.SendRequest(ServerConnector::kGetAllRtoList, "", 0);
    connector.SendRequest(ServerConnector::kGetAllIdRtoList, "", 0);
    connector.SendRequest(ServerConnector::kGetRtoActionList, "1", 0);
    connector.SendRTOGetSublist(&ids);
  }
  size_t at = 0;
  while (at < size) {
    const size_t chunk = 1 + data[at] % 128;
    const size_t n = chunk < size - at ? chunk : size - at;
    connector.FeedData(reinterpret_cast<const char*>(data + at), int(n));
    at += n;
  }
  qDeleteAll(objects);
  return 0;
}
