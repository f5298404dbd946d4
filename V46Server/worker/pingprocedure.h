#pragma once
#include "cthread.h"

class CMainThread;

// One-shot network self-test after a controller send error: runs "ping -c 1 localhost"
// as a child process and reports its result to the worker as message 1038.
class CPingProcedure : public CThread {
  Q_OBJECT
 public:
  CPingProcedure(CMainThread* main, long serialNumbBcp);
  ~CPingProcedure() override;

  // The program and arguments run by the test (tests replace them).
  static QString sProgram;
  static QStringList sArguments;

 protected:
  void run() override;

 private:
  CMainThread* pMain;
  long serialNumbBcp;
};
