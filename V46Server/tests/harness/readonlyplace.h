#pragma once
// A file or directory made read-only while the server runs, as on a file system mounted
// read-only: a read-only bind mount of it over itself, in a mount namespace of the test's
// own, so that nothing outside the test process (and the servers it starts) sees it.
// Needs root.
#include <QString>

class ReadOnlyPlace {
 public:
  ReadOnlyPlace() = default;
  ~ReadOnlyPlace();  // undoes it
  ReadOnlyPlace(const ReadOnlyPlace&) = delete;
  ReadOnlyPlace& operator=(const ReadOnlyPlace&) = delete;

  // A mount namespace of the calling thread's own; a server started afterwards shares it.
  // False when it cannot be had (not root).
  bool Isolate();
  // Makes `path` read-only (after Isolate); false when it cannot.
  bool Make(const QString& path);
  // Makes it writable again.
  bool Undo();

 private:
  QString mPath;
  bool mMounted = false;
};
