#pragma once
// Icon images, each read from its file and masked once: a burst of state changes over
// thousands of icons then costs a lookup per icon instead of a file read and a mask.
#include <QHash>
#include <QPixmap>
#include <QString>

class IconCache {
 public:
  // The masked image of the file, or a null pixmap when it does not load (remembered
  // too, so a missing file is not looked for again and again). An empty path gives null.
  QPixmap Get(const QString& path);
  // A copy on the heap for Visualizer::SetPixMap (the icon owns it); null when none.
  QPixmap* NewCopy(const QString& path);
  void Clear() { mImages.clear(); }

 private:
  QHash<QString, QPixmap> mImages;
};
