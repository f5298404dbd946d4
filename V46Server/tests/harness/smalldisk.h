#pragma once
// A small file system over a directory, for tests of what the server does when the disk
// is full: a tmpfs mounted in a mount namespace of the test's own, so that nothing outside
// the test process (and the servers it starts) sees it. Needs root.
#include <QString>

class SmallDisk {
 public:
  SmallDisk() = default;
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  // Mounts a tmpfs of `bytes` over `dir` (created when missing); false when it cannot
  // (not root). Processes the calling thread starts afterwards see it too.
  bool Mount(const QString& dir, qint64 bytes);
  // Takes every free block with a file of its own; Free gives them back.
  bool Fill();
  void Free();
  // Gives the file system `bytes` in all (what it holds stays).
  bool Resize(qint64 bytes);
  qint64 FreeBytes() const;
  QString Dir() const { return mDir; }
  // The file that fills the disk (left out when a test compares the directory).
  static constexpr const char* kFiller = "zz-filler";

 private:
  QString mDir;
  bool mMounted = false;
};
