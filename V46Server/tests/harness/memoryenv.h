#pragma once
// Freed memory goes back to use at once under the address sanitizer too, so that the
// resident memory of a server started while this lives shows what the server holds
// rather than what the sanitizer keeps aside.
#include <QByteArray>
#include <QtGlobal>

class ScopedServerEnv {
 public:
  ScopedServerEnv() : mOld(qgetenv("ASAN_OPTIONS")) {
    qputenv("ASAN_OPTIONS", mOld + (mOld.isEmpty() ? "" : ":") + "quarantine_size_mb=0");
  }
  ~ScopedServerEnv() { qputenv("ASAN_OPTIONS", mOld); }
  ScopedServerEnv(const ScopedServerEnv&) = delete;
  ScopedServerEnv& operator=(const ScopedServerEnv&) = delete;

 private:
  QByteArray mOld;
};
