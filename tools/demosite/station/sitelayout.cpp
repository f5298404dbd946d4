/*
 * Groups the server's object list into floors by controller serial and into rooms by zone, then
 * lays each floor out on a two-by-three grid of plan cells. The first five cells take rooms and
 * the sixth takes the staircase, so rooms past the fifth are dropped. Icons are placed in rows
 * inside each room. The staircases link the floors in a ring.
 */
#include "sitelayout.h"

#include <QMap>

#include "keyedlist.h"

namespace SiteLayout {

namespace {

constexpr int kZoneType = 32;
constexpr int kColumns = 2, kRows = 3;  // a plan higher than wide
constexpr int kMargin = 20;
constexpr int kTitleBand = 34;  // below the rooms, for the floor's name
constexpr int kIconStep = 44;

// Gives an empty string when any level is missing or not a string, so a missing ID becomes 0
// through toInt.
QString Text(const Json::Value& v, const char* a, const char* b) {
  if (!v.isObject() || !v[a].isObject() || !v[a][b].isString()) return QString();
  return QString::fromStdString(v[a][b].asString());
}

// Cells fill row by row: index 3 is column 3 % 2 = 1, row 3 / 2 = 1, the right cell of the middle
// row.
QRect Cell(int index) {
  const int w = (kPlanWidth - 2 * kMargin) / kColumns, h = (kPlanHeight - kMargin - kTitleBand) / kRows;
  return QRect(kMargin + (index % kColumns) * w, kMargin + (index / kColumns) * h, w, h);
}

// Icons in rows below the room's title.
void PlaceIcons(SiteRoom& room) {
  // As many 44-unit steps as fit after 20 units of padding; each icon sits 14 right of and 44
  // below the room's corner, plus its step offsets.
  const int perRow = (room.area.width() - 20) / kIconStep;
  for (int i = 0; i < room.objects.size(); ++i)
    room.objects[i].at = room.area.topLeft() + QPoint(14 + (i % perRow) * kIconStep, 44 + (i / perRow) * kIconStep);
}

}  // namespace

QList<SiteFloor> FromObjectList(const Json::Value& list) {
  // QMap keeps its keys sorted, so floors are numbered in the string order of the serials, not in
  // list order.
  QMap<QString, SiteFloor> bySerial;  // controller -> floor, in serial order
  JsonFrame::ForEachEntry(list, [&](const Json::Value& item) {
    const QString serial = Text(item, "RTO", "PARENT_BCP");
    SiteObject o;
    o.id = Text(item, "RTO", "ID").toInt();
    o.type = Text(item, "RtoType", "ID").toInt();
    const QString full = Text(item, "RTO", "FriendlyName");
    // "Zone 1 : Smoke 3" gives "Smoke 3"; section from field 1 keeps everything after the first
    // separator, and a name without one stays whole.
    o.name = full.contains(" : ") ? full.section(" : ", 1) : full;
    SiteFloor& floor = bySerial[serial];
    // A zone opens a new room named by its full name and is also that room's first object.
    if (o.type == kZoneType) floor.rooms.append(SiteRoom{full, QRect(), {}});
    // Skips only this item; later items of the same controller still land in its last room.
    if (floor.rooms.isEmpty()) return;  // a detector before any zone has no room
    floor.rooms.last().objects.append(o);
  });
  QList<SiteFloor> floors;
  // Each floor is copied out of the map, so the fields below are set on the copy that gets
  // appended.
  for (SiteFloor floor : bySerial) {
    const int number = floors.size() + 1;
    floor.planID = number;
    floor.title = QString("%1 этаж").arg(number);
    floor.fileName = QString("floor%1.jpg").arg(number);
    // Only the first five rooms get a cell and icon positions; the rest are removed just below.
    for (int r = 0; r < floor.rooms.size() && r < kColumns * kRows - 1; ++r) {
      floor.rooms[r].area = Cell(r);
      PlaceIcons(floor.rooms[r]);
    }
    while (floor.rooms.size() > kColumns * kRows - 1) floor.rooms.removeLast();
    floor.stairs = Cell(kColumns * kRows - 1);
    // Centres the staircase icon in the sixth cell by moving its top-left corner back by half an
    // icon.
    floor.stairsIcon = floor.stairs.center() - QPoint(kIconSize / 2, kIconSize / 2);
    floors.append(floor);
  }
  // Floor f's staircase opens floor f + 1, and the last floor's opens the first; a single floor's
  // staircase opens itself.
  for (int f = 0; f < floors.size(); ++f) floors[f].stairsTo = floors[(f + 1) % floors.size()].planID;
  return floors;
}

}  // namespace SiteLayout
