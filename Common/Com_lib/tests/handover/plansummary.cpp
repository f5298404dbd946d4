/*
 * Writes the plan summary described in the header, one line per plan and then one per icon in list
 * order, and copies a directory tree file by file, keeping each file's path relative to the source
 * root.
 */
#include "plansummary.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include "graphplan.h"
#include "visualizer.h"

namespace PlanHandover {

QStringList Summary(const QList<GraphPlan*>& plans) {
  QStringList lines;
  for (const GraphPlan* plan : plans) {
    lines << QString("plan %1 %2 %3").arg(plan->planeID).arg(plan->gplanName, plan->fileName);
    for (const Visualizer* vis : *const_cast<GraphPlan*>(plan)->GetVisualizers())
      lines << QString("  icon %1 %2 %3,%4 %5")
                   .arg(vis->m_rtoObjID)
                   .arg(vis->m_planID)
                   .arg(vis->x)
                   .arg(vis->y)
                   .arg(vis->m_fileName);
  }
  return lines;
}

void CopyTree(const QString& from, const QString& to) {
  QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    const QString target = to + "/" + QDir(from).relativeFilePath(file);
    // The target's parent directories are made first, since the copy does not create them.
    QDir().mkpath(QFileInfo(target).absolutePath());
    // QFile::copy does not overwrite an existing file, so any earlier copy at the target is
    // removed first.
    QFile::remove(target);
    QFile::copy(file, target);
  }
}

}  // namespace PlanHandover
