// V46Server: the headless supervision server.
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QTextCodec>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

#include "filestogether.h"
#include "global_def.h"
#include "idsfile.h"
#include "leftovertemps.h"
#include "mainthread.h"
#include "qslog.h"
#include "qtutils.h"
#include "romtexts.h"
#include "serverconfig.h"
#include "signalwatcher.h"
#include "startupproblems.h"
#include "singleinstance.h"
#include "tickcount.h"
#include "writablecheck.h"

namespace {

void ReadOptions(const QStringList& args) {
  if (args.contains("demo")) {
    bFlagDemoMode = true;
    qDebug() << " -----------vr-tek-srv . Demo mode -----------";
  }
  if (args.contains("-norights") && !bFlagDemoMode) bFlagCheckRights = false;
}

void MakeDirectories() {
  MakeServerDir(DEF_ROOT_DIR);
  MakeServerDir(LOGGER_DIR);
}

// Every client connection holds a descriptor: the soft limit (often 1024) would be reached
// long before the hard one.
void RaiseDescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) std::perror("setrlimit");
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 2 && QByteArray(argv[1]) == "-version") {
    std::printf("Version - %s\n", kServerVersion);
    return 0;
  }
  SignalWatcher::InstallHandlers();
  RaiseDescriptorLimit();
  qDebug() << "---------- Start vr-tek-server ------ " << NowText("dd.MM.yyyy_hh-mm-ss");

  // Qt's own event dispatcher rather than GLib's: it wakes a thread once for all the
  // messages posted to it meanwhile, where GLib's writes its wake-up for every one, and it
  // costs less CPU per client request (bench/clients). QT_NO_GLIB set to the empty text
  // keeps GLib's.
  if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
  QCoreApplication app(argc, argv);
  const QString programDir = QCoreApplication::applicationDirPath();
  QStringList args = app.arguments();
  args.removeFirst();
  ReadOptions(args);
  SetServerPaths(programDir, bFlagDemoMode);
  // Before anything is written: a second start of a running server leaves its files alone
  // (it would finish the running one's replacements behind its back).
  SingleInstanceGuard guard;
  const SingleInstanceGuard::Outcome guarded = guard.Acquire();
  if (guarded == SingleInstanceGuard::kNoLockFile) {
    // Not another instance: the administrator must learn what is really wrong.
    std::printf("Error. The single-instance lock %s cannot be opened: %s\n", qPrintable(guard.Path()),
                std::strerror(errno));
    std::fflush(stdout);
    return -1;
  }
  if (guarded == SingleInstanceGuard::kOtherInstance) {
    std::printf("Error.   Application is running now! \n");
    std::fflush(stdout);
    LOG_FATAL() << "Error.   Application is running now!\n";
    return -1;
  }
  MakeDirectories();
  // A controller renumber or deletion that a crash interrupted, then what the replacement
  // of a single file left.
  const bool filesAgree = FinishFilesTogether(DEF_ROOT_DIR) == Finished::kDone;
  if (filesAgree) RemoveLeftoverTemps(DEF_ROOT_DIR);

  bool bRtoWasRead = false;
  LoadConfigurationFromFile(bRtoWasRead);
  // The controller texts are read once, before any controller thread starts.
  if (LoadRomTextsBesideProgram() < 0) ReportStartupProblem("Controller text table not found beside the program");
  // Before the worker opens the log: what the server cannot write is named in it as well.
  ReportUnwritableFiles();

  StartTickClock();
  pMain = new CMainThread(false);  // opens the log, which then gets the start-up problems
  if (!filesAgree) {
    // Controllers whose objects carry another number would be polled without a word
    // reaching any workstation: not a state to supervise with.
    const char refusal[] = "Not started: the controller list and the objects disagree; mend or restore them";
    ReportStartupProblem(refusal);
    LOG_FATAL() << refusal;
    delete pMain;
    pMain = nullptr;  // the log forwarding looks for it
    return 1;
  }

  LOG_INFO() << "Application started!";

  SignalWatcher watcher;
  pMain->moveToThread(pMain);
  pMain->StartThread();
  int result = app.exec();
  // The worker first: it owns the controller list and the client server, and stopping them
  // while it still runs would race with a controller being added or removed.
  pMain->StopThread();
  pMain->StopChildren();
  FlushIdCounters();
  return result;
}
