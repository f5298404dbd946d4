#pragma once
// An answer sink that keeps every write, for tests without sockets.
#include <QByteArray>
#include <vector>

#include "httpsink.h"

class RecordingSink : public HttpSink {
 public:
  qint64 Write(const char* bytes, qint64 length) override {
    sizes.push_back(length);
    all.append(bytes, static_cast<int>(length));
    return length;
  }
  std::vector<qint64> sizes;
  QByteArray all;
};
