/*
 * Makes one path read-only by bind mounting it onto itself and then remounting that bind
 * read-only, inside a private mount namespace; Isolate comes before Make, and Undo or the
 * destructor detaches the mount.
 */
#include "readonlyplace.h"

#include <QFile>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

ReadOnlyPlace::~ReadOnlyPlace() { Undo(); }

bool ReadOnlyPlace::Isolate() {
  // Marking every mount under / private keeps the mounts made later from reaching the parent
  // namespace.
  return ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

bool ReadOnlyPlace::Make(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  if (mMounted || ::mount(native.constData(), native.constData(), nullptr, MS_BIND, nullptr) != 0) return false;
  mPath = path;
  mMounted = true;
  // A bind mount takes its flags only from a remount of its own.
  return ::mount(nullptr, native.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

bool ReadOnlyPlace::Undo() {
  if (!mMounted) return true;
  // mMounted stays true when the detach fails, so a later Undo or the destructor tries again.
  mMounted = ::umount2(QFile::encodeName(mPath).constData(), MNT_DETACH) != 0;
  return !mMounted;
}
