/*
 * Helpers for tests on a real X server. RunTool runs a command to its end; FindWindow polls
 * xdotool for a title; DrawnOnScreen waits until this process's visible top-level windows are
 * exposed and hold still. WindowManager starts a window manager and waits until it announces
 * itself.
 */
#include "realx.h"

#include <QApplication>
#include <QRect>
#include <QWidget>
#include <QWindow>

#include "eventwait.h"

QByteArray RunTool(const QString& program, const QStringList& args, int timeoutMs) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished(2000);
  }
  return p.readAllStandardOutput();
}

QString FindWindow(const QString& title, int timeoutMs) {
  QString id;
  WaitUntil(
      [&] {
        // Only the first line of xdotool's output is kept, which is the first matching window's
        // id.
        id = QString::fromLatin1(RunTool("xdotool", {"search", "--onlyvisible", "--name", title}).split('\n').first())
                 .trimmed();
        return !id.isEmpty();
      },
      timeoutMs);
  return id;
}

bool DrawnOnScreen(int timeoutMs) {
  QList<QRect> before;
  const bool settled = WaitUntil(
      [&] {
        QGuiApplication::sync();  // the server has done what was asked, and told of it
        QCoreApplication::processEvents();
        QList<QRect> now;
        bool exposed = true;
        for (QWidget* window : QApplication::topLevelWidgets()) {
          if (!window->isVisible()) continue;
          exposed = exposed && window->windowHandle() && window->windowHandle()->isExposed();
          now << window->frameGeometry();
        }
        // The windows are settled when all are exposed and two polls in a row give the same
        // frames. With no visible window both lists are empty, so the first poll already returns
        // true.
        const bool same = exposed && now == before;
        before = now;
        return same;
      },
      timeoutMs);
  RunPosted();  // the paints
  QGuiApplication::sync();
  return settled;
}

WindowManager::WindowManager(const QString& program) {
  if (program.isEmpty()) return;
  m_process.start(program, QStringList());
  if (!m_process.waitForStarted(5000)) return;
  // A window manager sets _NET_SUPPORTING_WM_CHECK on the root window; xprop prints "window id"
  // only once that property exists.
  m_up = WaitUntil([] { return RunTool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id"); }, 10000);
}

WindowManager::~WindowManager() {
  if (m_process.state() == QProcess::NotRunning) return;
  m_process.terminate();
  m_process.waitForFinished(5000);
}
