#pragma once
// What the workstation's tests share: a program directory holding the demonstration
// installation and a stand-in "aplay" first on PATH that records its arguments, and the
// login and close dialogs filled in. Boxes and waiting boxes are answered by the doubles
// of the client harness.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

#include "eventwait.h"
#include "recordingboxes.h"

class MainWindow;
class QDialog;

// A stand-in "aplay" put first on PATH: it records the arguments of each start (one line
// per start) and its process id, then "plays" for the seconds set (30 unless set).
class StandInPlayer {
 public:
  explicit StandInPlayer(const QString& binDir);
  void SetSeconds(double seconds) const;
  // Each start ends at once with an error, as aplay does without a sound device.
  void FailAtOnce() const;
  QStringList Starts() const;
  // How many of the players started are running now.
  int Running() const;

 private:
  QString mBin;
};

class StationDir {
 public:
  StationDir();  // the demonstration installation and the stand-in player
  QString Path() const { return mDir.path(); }
  // Arguments of every start of the stand-in player, one line per start.
  QStringList PlayerStarts() const { return mPlayer.Starts(); }
  const StandInPlayer& Player() const { return mPlayer; }
  void WriteArmconf(const QByteArray& bytes) const;

 private:
  QTemporaryDir mDir;
  StandInPlayer mPlayer;
};

namespace StationTest {

// Fills the login dialog once it is the active modal window and presses OK (or Cancel);
// `first` runs before, with the dialog as it was shown.
void AnswerLogin(const QString& login, const QString& password, bool cancel = false,
                 std::function<void(QDialog*)> first = nullptr);
// The same for the close dialog: change of user (exit false) or exit.
void AnswerClose(bool exit, const QString& login, const QString& password, bool cancel = false,
                 std::function<void(QDialog*)> first = nullptr);
// The text of a dialog's label.
QString LabelText(QDialog* dialog, const char* name);

}  // namespace StationTest
