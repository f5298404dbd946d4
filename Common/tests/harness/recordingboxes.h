#pragma once
// The recording doubles of the client programs' seams: every box is kept as it was asked
// and answered as the test says, without a human.
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QVector>
#include <deque>
#include <functional>
#include <vector>

#include "boxseam.h"
#include "connectorprompts.h"

// Answers each message box with the next queued answer; else by the first rule whose text
// part the box's text or informative text holds; else with its first button.
class RecordingBoxes : public BoxSeam {
 public:
  QMessageBox::StandardButton Ask(const BoxSpec& box) override;
  // The answer for boxes whose text or informative text contains `part`.
  void Answer(const QString& part, QMessageBox::StandardButton button) { mRules.push_back({part, button}); }
  // Boxes shown whose text or informative text contains `part`.
  int Count(const QString& part) const;
  // "title|text" of every box shown, for messages and quick checks.
  QStringList Texts() const;

  std::deque<QMessageBox::StandardButton> answers;  // taken one per box, before the rules
  QVector<BoxSpec> shown;                           // every box, in order
  // Each box stays open this long before it is answered, handling events in a loop of its
  // own as a modal box does (0: answered at once).
  int holdMs = 0;
  int open = 0;  // boxes open now

 private:
  struct Rule {
    QString part;
    QMessageBox::StandardButton button;
  };
  std::vector<Rule> mRules;
};

// The connector's waiting boxes: records each wait and notice, and aborts a wait when told.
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
  int aborts = 0;  // waits ended by the abort above

 private:
  int mGeneration = 0;  // tells the waits apart, so a late abort misses a newer wait
};
