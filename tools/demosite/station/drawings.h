#pragma once
// The pictures of the demonstration installation, drawn here: floor plans, object icons
// and the plan-reference icon.
#include <QImage>
#include <QString>

#include "sitelayout.h"

namespace Drawings {

QImage FloorPlan(const SiteFloor& floor);
// An object icon of a draw type ("ALARM", "FIRE", ...) in a state of the given class;
// stateID 0 draws the type's default look.
QImage ObjectIcon(const QString& drawType, int stateClass, int stateID);
QImage PlanRefIcon();

}  // namespace Drawings
