#pragma once
// Which file an open descriptor is, so that a writer that keeps its file open notices when
// its path comes to name another file (moved away, replaced, removed and created again).
#include <QByteArray>
#include <sys/stat.h>

class FileIdentity {
 public:
  // Takes the identity of the open `fd`; false when it cannot be read.
  bool Take(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    mDevice = st.st_dev;
    mInode = st.st_ino;
    return true;
  }
  // True when `path` still names that file and it holds at least `minSize` bytes.
  bool NamedBy(const QByteArray& path, off_t minSize = 0) const {
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && st.st_dev == mDevice && st.st_ino == mInode && st.st_size >= minSize;
  }

 private:
  dev_t mDevice = 0;
  ino_t mInode = 0;
};
