/*
 * Test helpers: one offscreen QApplication made on demand, a handler collecting Qt log lines while
 * a MessageCapture lives, plan cleanup, and a caught event's fields.
 */
#include "testsupport.h"

#include <QApplication>
#include <QSignalSpy>

#include "graphplan.h"
#include "receivedevent.h"
#include "visualizer.h"

// Icons go through each plan's list before the plans, and the list is emptied so it holds no freed
// pointers.
void FreePlans(QList<GraphPlan*>& plans) {
  for (GraphPlan* gp : plans) qDeleteAll(gp->m_Visualizers);
  qDeleteAll(plans);
  plans.clear();
}

void EnsureApp() {
  if (QCoreApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Static, because QApplication keeps referring to argc and argv while it exists.
  static int argc = 1;
  static char name[] = "comlib_tests";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

namespace {
QStringList& CapturedLines() {
  static QStringList lines;
  return lines;
}
}  // namespace

MessageCapture::MessageCapture() {
  // Cleared so Lines returns only what was written since this capture began.
  CapturedLines().clear();
  m_old = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
    CapturedLines() << text;
  });
}

MessageCapture::~MessageCapture() { qInstallMessageHandler(m_old); }

QStringList MessageCapture::Lines() const { return CapturedLines(); }

// Qt's font database keeps fontconfig's caches to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

QList<QVariant> EventFields(const QSignalSpy& events, int i) { return events.at(i).at(0).value<ReceivedEvent>().Fields(); }
