/*
 * Caches masked pixmaps by path, and a queue in insertion order evicts the oldest path once
 * kMaxPaths are held.
 */
#include "iconcache.h"

#include <QBitmap>

QPixmap IconCache::Get(const QString& path) {
  if (path.isEmpty()) return QPixmap();
  auto it = mImages.constFind(path);
  if (it != mImages.constEnd()) return it.value();
  QPixmap pix;
  if (pix.load(path)) pix.setMask(pix.createHeuristicMask(true));
  // Eviction is first-in first-out: a cache hit does not move a path back in the queue.
  if (mOrder.size() >= kMaxPaths) mImages.remove(mOrder.dequeue());
  mImages.insert(path, pix);
  mOrder.enqueue(path);
  return pix;
}

QPixmap* IconCache::NewCopy(const QString& path) {
  const QPixmap pix = Get(path);
  return pix.isNull() ? nullptr : new QPixmap(pix);
}
