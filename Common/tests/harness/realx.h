#pragma once
// For the client programs' tests in a real X server (under xvfb-run): a tool run to its end,
// a window found by its title, the windows of the test's own process drawn on the screen,
// and the window manager the test runs under.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// The tool's standard output once it ended; a tool still running after `timeoutMs` is
// killed, and what it wrote until then is returned.
QByteArray RunTool(const QString& program, const QStringList& args, int timeoutMs = 10000);

// The id of the first visible window whose title holds `title`, looked for until
// `timeoutMs`; empty when none came.
QString FindWindow(const QString& title, int timeoutMs = 20000);

// Until the visible windows of this process are drawn on the X server, as a screenshot or
// the real mouse needs them: each exposed, where the window manager left it (the same over
// two round trips to the server), and the paints they queued done and taken by the server.
// False when they did not settle within `timeoutMs`.
bool DrawnOnScreen(int timeoutMs = 10000);

// The window manager `program` (none when empty), up once the constructor returns (10 s at
// most), ended with the object.
class WindowManager {
 public:
  explicit WindowManager(const QString& program);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  // It runs and has announced itself on the root window.
  bool Up() const { return m_up; }

 private:
  QProcess m_process;
  bool m_up = false;
};
