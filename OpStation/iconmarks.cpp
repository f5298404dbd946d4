#include "iconmarks.h"

#include <QImage>
#include <QPainter>

namespace IconMarks {

namespace {

const QColor kFaded(200, 200, 200, 170);  // over the icon's own pixels
const QColor kHatch(70, 70, 70, 230);
const QColor kCross(230, 0, 0);
constexpr int kHatchStep = 4;

// The image's own pixels washed grey and hatched; its shape stays as it was.
void Fade(QPainter& painter, const QSize& size) {
  painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
  painter.fillRect(QRect(QPoint(0, 0), size), kFaded);
  painter.setPen(QPen(kHatch, 1));
  for (int d = -size.height(); d < size.width(); d += kHatchStep)
    painter.drawLine(d, size.height(), d + size.height(), 0);
}

// Two strokes from corner to corner, over the whole square of the image.
void CrossOut(QPainter& painter, const QSize& size) {
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  const int width = qMax(2, qMin(size.width(), size.height()) / 8);
  painter.setPen(QPen(kCross, width, Qt::SolidLine, Qt::FlatCap));
  const QRectF box(width / 2.0, width / 2.0, size.width() - width, size.height() - width);
  painter.drawLine(box.topLeft(), box.bottomRight());
  painter.drawLine(box.bottomLeft(), box.topRight());
}

}  // namespace

QPixmap Marked(const QPixmap& image, Mark mark) {
  if (mark == Mark::None || image.isNull()) return image;
  QImage marked = image.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&marked);
  painter.setRenderHint(QPainter::Antialiasing);
  Fade(painter, marked.size());
  if (mark == Mark::NotMatching) CrossOut(painter, marked.size());
  painter.end();
  return QPixmap::fromImage(marked);
}

}  // namespace IconMarks
