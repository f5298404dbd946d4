/*
 * Paints the demo station's pictures into RGB32 images with QPainter. ObjectIcon draws a round or
 * square badge with a letter chosen by draw type and a fill chosen by state class and state.
 * PlanRefIcon draws a staircase. FloorPlan draws a floor's rooms, its stairs with treads and the
 * floor title.
 */
#include "drawings.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace Drawings {

namespace {

constexpr int kArmedState = 257;  // "На охране": drawn blue, unlike the other normal states
const QColor kWhite(255, 255, 255);

struct TypeLook {
  const char* letter;
  bool square;  // a square badge instead of a round one
};

// Draw types missing from this table get the fallback given by the caller, a "?" in a square.
const QHash<QString, TypeLook>& Looks() {
  static const QHash<QString, TypeLook> looks = {
      {"ALARM", {"О", false}},      {"PANIC", {"!", false}},   {"FIRE", {"П", false}},
      {"TECHNO", {"Т", false}},     {"EXECDEVICE", {"С", false}}, {"ACCESSPOINT", {"Д", true}},
      {"TERMINAL", {"К", true}},    {"SLUICE", {"Ш", true}},   {"ASPT", {"А", false}},
      {"ZONE", {"З", true}},
  };
  return looks;
}

// Any class other than 1, 2 or 3 takes the default: green, or blue for kArmedState.
QColor ColourOf(int stateClass, int stateID) {
  switch (stateClass) {
    case 1: return QColor(230, 190, 20);   // fault
    case 2: return QColor(220, 20, 30);    // alarm
    case 3: return QColor(255, 90, 0);     // fire
    default: return stateID == kArmedState ? QColor(30, 90, 210) : QColor(40, 160, 60);
  }
}

QFont Bold(int pixels) {
  QFont f("DejaVu Sans");
  f.setPixelSize(pixels);
  f.setBold(true);
  return f;
}

}  // namespace

QImage ObjectIcon(const QString& drawType, int stateClass, int stateID) {
  QImage image(SiteLayout::kIconSize, SiteLayout::kIconSize, QImage::Format_RGB32);
  image.fill(kWhite);  // the corner colour: the workstation's mask makes it transparent
  QPainter p(&image);
  // Without antialiasing, no badge pixel is blended with the white corner colour. Only pixels
  // actually painted differ from the colour the mask removes.
  p.setRenderHint(QPainter::Antialiasing, false);
  const TypeLook look = Looks().value(drawType, TypeLook{"?", true});
  // 26 pixels wide starting at 3 in both directions, drawn with a 2-pixel black outline.
  const QRect badge(3, 3, 26, 26);
  p.setPen(QPen(Qt::black, 2));
  // A stateID of 0 paints the badge grey, whatever the class.
  p.setBrush(stateID == 0 ? QColor(150, 150, 150) : ColourOf(stateClass, stateID));
  if (look.square) p.drawRect(badge);
  else p.drawEllipse(badge);
  p.setPen(kWhite);
  p.setFont(Bold(16));
  p.drawText(badge, Qt::AlignCenter, QString::fromUtf8(look.letter));
  return image;
}

QImage PlanRefIcon() {
  QImage image(SiteLayout::kIconSize, SiteLayout::kIconSize, QImage::Format_RGB32);
  image.fill(kWhite);
  QPainter p(&image);
  p.setPen(QPen(Qt::black, 2));
  p.setBrush(QColor(60, 60, 200));
  // The loop adds (3,23), (9,23), (9,17), (15,17) and so on up to (21,5), (27,5). The points
  // (29,5) and (29,29), and closing back to (3,29), then fill the space under the steps.
  QPainterPath steps;  // a staircase going up to the right
  steps.moveTo(3, 29);
  for (int i = 0; i < 4; ++i) {
    steps.lineTo(3 + 6 * i, 23 - 6 * i);
    steps.lineTo(9 + 6 * i, 23 - 6 * i);
  }
  steps.lineTo(29, 5);
  steps.lineTo(29, 29);
  steps.closeSubpath();
  p.drawPath(steps);
  return image;
}

QImage FloorPlan(const SiteFloor& floor) {
  QImage image(SiteLayout::kPlanWidth, SiteLayout::kPlanHeight, QImage::Format_RGB32);
  image.fill(QColor(236, 232, 222));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setFont(Bold(15));
  // For each room: walls with a 6-pixel pen, then an 8-pixel line in the floor colour, 44 pixels
  // long, over the middle of the bottom wall to open a door, then the title inside the top-left
  // corner.
  auto room = [&p](const QRect& area, const QColor& floorColour, const QString& title) {
    p.setPen(QPen(QColor(70, 60, 50), 6));
    p.setBrush(floorColour);
    p.drawRect(area);
    p.setPen(QPen(floorColour, 8));  // a door gap in the bottom wall
    p.drawLine(area.center().x() - 22, area.bottom(), area.center().x() + 22, area.bottom());
    p.setPen(QColor(40, 40, 40));
    p.drawText(area.adjusted(10, 8, -10, 0), Qt::AlignLeft | Qt::AlignTop, title);
  };
  // Rooms are drawn first and the stairs last, so the stairs cover rooms where they overlap.
  for (const SiteRoom& r : floor.rooms) room(r.area, QColor(250, 248, 240), r.name);
  room(floor.stairs, QColor(225, 230, 240), "Лестница");
  p.setPen(QPen(QColor(150, 150, 170), 2));
  // Treads run every 16 pixels, from 70 below the stairs' top to 20 above its bottom, 40 pixels in
  // from each side.
  for (int y = floor.stairs.top() + 70; y < floor.stairs.bottom() - 20; y += 16)
    p.drawLine(floor.stairs.left() + 40, y, floor.stairs.right() - 40, y);
  p.setPen(QColor(90, 90, 90));
  p.setFont(Bold(20));
  // The floor title sits right-aligned in a 24-pixel band 26 pixels up from the bottom edge and 20
  // in from the right.
  p.drawText(QRect(0, SiteLayout::kPlanHeight - 26, SiteLayout::kPlanWidth - 20, 24), Qt::AlignRight, floor.title);
  return image;
}

}  // namespace Drawings
