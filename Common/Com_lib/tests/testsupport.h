#pragma once
// Shared pieces of the library's tests: the application object, waiting with a time-out,
// and prompts that answer the connector's boxes without a human.
#include <QString>
#include <QStringList>
#include <functional>

#include "connectorprompts.h"

// Creates the one QApplication of the test program (offscreen) on first use.
void EnsureApp();
// A fixture base that creates the application before the fixture's own members.
struct WithApp {
  WithApp() { EnsureApp(); }
};

// Runs the event loop until `done` holds or `timeoutMs` passed; returns `done()`.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000);
// Runs the event loop for `ms`.
void Spin(int ms);

// Records what the connector shows; aborts a wait when asked to.
class RecordingPrompts : public ConnectorPrompts {
 public:
  void OpenWait(const QString& text, std::function<void()> onAbort) override;
  void CloseWait() override { open = false; }
  void ShowConnectionBroken() override { ++brokenNotices; }

  // The next wait is aborted this long after it opens (-1: never).
  int abortAfterMs = -1;
  QStringList waits;
  bool open = false;
  int brokenNotices = 0;

 private:
  int generation = 0;  // tells the waits apart, so a late abort misses a newer wait
};
