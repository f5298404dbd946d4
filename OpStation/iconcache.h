#pragma once
// Icon images, each read from its file and masked once: a burst of state changes over
// thousands of icons then costs a lookup per icon instead of a file read and a mask. The
// paths come partly from the server (state keywords), so the cache keeps at most kMaxPaths
// of them, the oldest leaving first.
#include <QHash>
#include <QPixmap>
#include <QQueue>
#include <QString>

class IconCache {
 public:
  static constexpr int kMaxPaths = 512;

  // The masked image of the file, or a null pixmap when it does not load (remembered
  // too, so a missing file is not looked for again and again). An empty path gives null.
  QPixmap Get(const QString& path);
  // A copy on the heap for Visualizer::SetPixMap (the icon owns it); null when none.
  QPixmap* NewCopy(const QString& path);
  void Clear() {
    mImages.clear();
    mOrder.clear();
  }
  int Size() const { return mImages.size(); }

 private:
  QHash<QString, QPixmap> mImages;
  QQueue<QString> mOrder;  // the paths in the order they were first asked for
};
