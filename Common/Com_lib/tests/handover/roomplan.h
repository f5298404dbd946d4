#pragma once
// A plan of four rooms, each of its own colour, with one icon in the middle of each room,
// and the check of a picture of a plan view: is every icon drawn inside its own room? The
// plan view's tests in both programs hold icons to their rooms with it at several sizes.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QString>

namespace RoomPlan {

constexpr int kRooms = 4;  // two across, two down
constexpr int kIconSize = 24;

QColor RoomColour(int room);
// The plan image at `pixels`, the rooms filling it in the proportions of the plan frame.
QImage Image(const QSize& pixels);
// A black square with white corners, which the heuristic mask of the programs leaves out.
QImage IconImage();
// The top left corner of the icon of `room`, in plan frame units (planframe.h).
QPointF IconPlace(int room);
// The armconf.dat of one plan "Комнаты" on the image `planFile`, with the icon of each room
// (drawn from `iconFile`, or the program's default when empty) for objects 1 to kRooms.
QByteArray Armconf(const QString& planFile, const QString& iconFile = QString());
// `boxes[room]` is where the icon of that room is drawn in `shot`. Empty when each is drawn
// and ringed by its room's colour, else what is wrong.
QString IconsInTheirRooms(const QImage& shot, const QList<QRect>& boxes);

}  // namespace RoomPlan
