#pragma once
// Where the demonstration building's objects lie: one floor per controller, one room per
// zone, the zone's icon and its detectors' icons inside the room, and a staircase on each
// floor whose icon opens the other floor.
#include <QList>
#include <QRect>
#include <QString>
#include <json/json.h>

#include "planframe.h"

struct SiteObject {
  int id = 0;
  int type = 0;
  QString name;  // the detector's own name (the part after "zone : ")
  QPoint at;     // icon position on its floor plan
};

struct SiteRoom {
  QString name;
  QRect area;
  QList<SiteObject> objects;  // the zone first, then its detectors
};

struct SiteFloor {
  int planID = 0;
  QString title;     // the plan's shown name
  QString fileName;  // the plan image in Config/Planes
  QList<SiteRoom> rooms;
  QRect stairs;
  QPoint stairsIcon;
  int stairsTo = 0;  // the plan the staircase opens
};

namespace SiteLayout {

// Icon positions are units of the plan frame (planframe.h). The demo plans are drawn at the
// frame's size, so a unit is a pixel of the image, and a plan view of the frame's size
// shows them pixel for pixel.
constexpr int kPlanWidth = PlanFrame::kWidth;
constexpr int kPlanHeight = PlanFrame::kHeight;
constexpr int kIconSize = 32;

// The floors from the demo object list ("RtoList" as the server sends it); empty when the
// list holds no objects.
QList<SiteFloor> FromObjectList(const Json::Value& list);

}  // namespace SiteLayout
