/*
 * Draws the four-room test plan and its icon, places each icon at its room's centre in plan frame
 * units, checks a picture of a view for icons ringed by their room's colour, and builds an
 * armconf.dat of that plan through ARMConfig::Serialize. RoomRect is the shared geometry: Image
 * uses it at pixel size and IconPlace at the frame's size, so rooms and icons line up once the
 * image is stretched over the frame.
 */
#include "roomplan.h"

#include <QPainter>
#include <cstdlib>

#include <memory>
#include <vector>

#include "armconfig.h"
#include "graphplan.h"
#include "planframe.h"
#include "visualizer.h"

namespace RoomPlan {

namespace {

QRectF RoomRect(int room, const QSizeF& size) {
  const qreal w = size.width() / 2, h = size.height() / 2;
  // Rooms run left to right, then top to bottom: in an 800 x 450 image room 3 is column 1, row 1,
  // the rect at 400,225 of size 400 x 225.
  return QRectF((room % 2) * w, (room / 2) * h, w, h);
}

// JPEG plans and smooth scaling change colours a little.
bool Near(QRgb pixel, const QColor& colour) {
  // All three channels must each differ by less than 48; one channel off by 48 fails the match.
  return std::abs(qRed(pixel) - colour.red()) < 48 && std::abs(qGreen(pixel) - colour.green()) < 48 &&
         std::abs(qBlue(pixel) - colour.blue()) < 48;
}

QString Where(int room, const QPoint& p) { return QString("room %1 at %2,%3: ").arg(room).arg(p.x()).arg(p.y()); }

}  // namespace

QColor RoomColour(int room) {
  static const QColor kColours[kRooms] = {QColor(220, 60, 60), QColor(60, 170, 60), QColor(60, 90, 220),
                                          QColor(230, 200, 40)};
  // The index wraps, so room 5 gets the second colour.
  return kColours[room % kRooms];
}

QImage Image(const QSize& pixels) {
  QImage image(pixels, QImage::Format_RGB32);
  QPainter painter(&image);
  for (int room = 0; room < kRooms; ++room) painter.fillRect(RoomRect(room, pixels), RoomColour(room));
  return image;
}

QImage IconImage() {
  QImage icon(kIconSize, kIconSize, QImage::Format_RGB32);
  icon.fill(Qt::white);
  QPainter(&icon).fillRect(3, 3, kIconSize - 6, kIconSize - 6, Qt::black);
  return icon;
}

QPointF IconPlace(int room) {
  return RoomRect(room, PlanFrame::Rect().size()).center() - QPointF(kIconSize / 2.0, kIconSize / 2.0);
}

QString IconsInTheirRooms(const QImage& shot, const QList<QRect>& boxes) {
  if (boxes.size() != kRooms) return QString("%1 icons drawn, not %2").arg(boxes.size()).arg(kRooms);
  for (int room = 0; room < kRooms; ++room) {
    const QRect box = boxes[room];
    const QPoint centre = box.center();
    // A centre pixel with gray above 80 is too light to be the icon's black square.
    if (!shot.rect().contains(centre) || qGray(shot.pixel(centre)) > 80)
      return Where(room, centre) + "no icon drawn there";
    // The ring lies a third of the box's width outside it, at least 3 pixels: a 24 pixel box gets
    // 8, a 6 pixel box 3.
    const int m = qMax(3, box.width() / 3);
    const QRect ring = box.adjusted(-m, -m, m, m);
    // Eight probes, the ring's corners and edge midpoints, must all show the room's colour.
    for (const QPoint& p : {ring.topLeft(), ring.topRight(), ring.bottomLeft(), ring.bottomRight(),
                            QPoint(centre.x(), ring.top()), QPoint(centre.x(), ring.bottom()),
                            QPoint(ring.left(), centre.y()), QPoint(ring.right(), centre.y())}) {
      if (!shot.rect().contains(p)) return Where(room, p) + "outside the picture";
      if (!Near(shot.pixel(p), RoomColour(room)))
        return Where(room, p) + "not in its room (" + QColor(shot.pixel(p)).name() + " around it)";
    }
  }
  return QString();
}

QByteArray Armconf(const QString& planFile, const QString& iconFile) {
  GraphPlan plan;
  plan.fileName = planFile;
  plan.gplanName = "Комнаты";
  plan.planeID = 1;
  std::vector<std::unique_ptr<Visualizer>> icons;
  QList<int> ids;
  for (int room = 0; room < kRooms; ++room) {
    icons.push_back(std::make_unique<Visualizer>());
    Visualizer& vis = *icons.back();
    // Ids continue from the plan's m_lastVisID and advance it by one each.
    vis.m_ID = plan.m_lastVisID++;
    vis.m_rtoObjID = room + 1;
    vis.m_fileName = iconFile;
    vis.x = IconPlace(room).x();
    vis.y = IconPlace(room).y();
    plan.AddVisualizer(&vis);
    ids << room + 1;
  }
  // The Visualizers live in `icons`, which still holds them while Serialize runs.
  return ARMConfig::Serialize("127.0.0.1", {&plan}, ids);
}

}  // namespace RoomPlan
