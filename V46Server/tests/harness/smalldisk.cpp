/*
 * Mounts a size-limited tmpfs over a directory inside a private mount namespace, then fills it
 * with a single filler file, frees it, resizes it or reports its free space. Resize and the
 * destructor act only after a successful Mount, and the destructor detaches the mount.
 */
#include "smalldisk.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

SmallDisk::~SmallDisk() {
  if (mMounted) ::umount2(QFile::encodeName(mDir).constData(), MNT_DETACH);
}

bool SmallDisk::Mount(const QString& dir, qint64 bytes) {
  if (::geteuid() != 0 || !QDir().mkpath(dir)) return false;
  // A namespace of this thread's own, whose mounts reach no one else.
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
  mDir = dir;
  mMounted = ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, options.constData()) == 0;
  return mMounted;
}

bool SmallDisk::Resize(qint64 bytes) {
  const QByteArray options = "size=" + QByteArray::number(bytes);
  return mMounted && ::mount("tmpfs", QFile::encodeName(mDir).constData(), "tmpfs", MS_REMOUNT, options.constData()) == 0;
}

bool SmallDisk::Fill() {
  const QByteArray path = QFile::encodeName(mDir + "/" + kFiller);
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // Big pieces first, then single bytes, until not one more byte fits.
  std::vector<char> zeros(64 * 1024, 0);
  // The piece halves from 64 KiB down to 1 byte, 17 sizes in all, and each size is written until a
  // write comes up short, so even the last few free bytes get taken.
  for (size_t piece = zeros.size(); piece > 0; piece /= 2)
    while (::write(fd, zeros.data(), piece) == static_cast<ssize_t>(piece)) {
    }
  ::close(fd);
  // Counts as filled only when statvfs reports no available block; a failed statvfs gives -1,
  // which counts as not filled.
  return FreeBytes() == 0;
}

void SmallDisk::Free() { QFile::remove(mDir + "/" + kFiller); }

qint64 SmallDisk::FreeBytes() const {
  struct statvfs st {};
  if (::statvfs(QFile::encodeName(mDir).constData(), &st) != 0) return -1;
  // Blocks available to unprivileged processes times the fragment size gives bytes.
  return static_cast<qint64>(st.f_bavail) * static_cast<qint64>(st.f_frsize);
}
