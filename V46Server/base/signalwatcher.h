#pragma once
#include <QObject>

class QSocketNotifier;

// Turns SIGINT and SIGTERM into a log line and a quit of the application's event loop,
// carried out by the main thread outside the signal context (self-pipe). SIGSEGV writes
// its fixed line with async-signal-safe calls and ends through the default action.
class SignalWatcher : public QObject {
  Q_OBJECT
 public:
  explicit SignalWatcher(QObject* parent = nullptr);
  ~SignalWatcher() override;
  static void InstallHandlers();
  static void InstallSegvHandler();

 private slots:
  void onSignal();

 private:
  QSocketNotifier* mNotifier = nullptr;
};
