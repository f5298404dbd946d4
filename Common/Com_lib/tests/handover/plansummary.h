#pragma once
// A plain-text account of plans and their icons, one line per plan and per icon, in the
// order of the list, so that two programs' views of one armconf.dat can be compared.
#include <QList>
#include <QStringList>

class GraphPlan;

namespace PlanHandover {

// "plan <id> <name> <image file>" for each plan, then "  icon <object id> <plan id> <x>,<y>
// <stored icon path>" for each of its icons.
QStringList Summary(const QList<GraphPlan*>& plans);
// Copies every file below `from` to the same place below `to`.
void CopyTree(const QString& from, const QString& to);

}  // namespace PlanHandover
