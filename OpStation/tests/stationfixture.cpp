#include "stationfixture.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include "closedialog.h"
#include "plansummary.h"
#include "startdialog.h"

namespace {

// Runs `answer` on the first modal dialog of type D, looking every 20 ms for up to 10 s.
template <typename D>
void WhenModal(std::function<void(D*)> answer, int triesLeft = 500) {
  // Polling through the event loop instead of blocking lets the code that opened the dialog run
  // its own loop. 500 tries of 20 ms give the 10 s limit; if no dialog of type D appears by then,
  // answer never runs.
  QTimer::singleShot(20, [answer, triesLeft] {
    if (auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget())) answer(dialog);
    else if (triesLeft > 0) WhenModal<D>(answer, triesLeft - 1);
  });
}

void Type(QDialog* dialog, const char* field, const QString& text) {
  // A field with no matching object name is skipped without a word, so a misspelled name only
  // shows as a field left empty.
  if (auto* edit = dialog->findChild<QLineEdit*>(field)) edit->setText(text);
}

}  // namespace

StandInPlayer::StandInPlayer(const QString& binDir) : mBin(binDir) {
  QDir().mkpath(mBin);
  QFile player(mBin + "/aplay");
  player.open(QIODevice::WriteOnly);
  // The script reads aplay.seconds at each start, so SetSeconds or FailAtOnce affects only later
  // starts. Without that file it sleeps 30 s.
  player.write("#!/bin/sh\n"
               "d=$(dirname \"$0\")\n"
               "echo $$ >> \"$d/aplay.pids\"\n"  // before the start line: a start seen is a player counted
               "echo \"$@\" >> \"$d/aplay.log\"\n"
               "exec sleep \"$(cat \"$d/aplay.seconds\" 2>/dev/null || echo 30)\"\n");
  player.close();
  player.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // Prepending puts this aplay ahead of any installed one for processes started later from this
  // environment.
  qputenv("PATH", (mBin + ":" + QString::fromLocal8Bit(qgetenv("PATH"))).toLocal8Bit());
}

void StandInPlayer::SetSeconds(double seconds) const {
  QFile f(mBin + "/aplay.seconds");
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(QByteArray::number(seconds));
}

void StandInPlayer::FailAtOnce() const {
  QFile f(mBin + "/aplay.seconds");
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write("no-device");  // sleep refuses it: exit code 1 and a line on standard error
}

namespace {
QStringList Lines(const QString& path) {
  QFile log(path);
  if (!log.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
}
}  // namespace

QStringList StandInPlayer::Starts() const { return Lines(mBin + "/aplay.log"); }

// A process that ended counts as ended even before its parent collected it.
int StandInPlayer::Running() const {
  int running = 0;
  for (const QString& pid : Lines(mBin + "/aplay.pids")) {
    QFile stat("/proc/" + pid + "/stat");
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray text = stat.readAll();
    const int afterName = text.lastIndexOf(')');
    // The state field comes after the last ')' and a space, because the name in parentheses may
    // itself hold spaces or parentheses. 'Z' marks a zombie, which has ended but not been reaped,
    // so it is not counted. A pid whose /proc entry is gone is skipped.
    if (afterName >= 0 && text.mid(afterName + 2, 1) != "Z") ++running;
  }
  return running;
}

// The player's bin directory lies inside mDir, which works because the header declares mDir before
// mPlayer, so it is built first.
StationDir::StationDir() : mPlayer(mDir.path() + "/bin") { PlanHandover::CopyTree(DEMO_STATION_DIR, mDir.path()); }

void StationDir::WriteArmconf(const QByteArray& bytes) const {
  QFile f(mDir.path() + "/Config/armconf.dat");
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(bytes);
}

namespace StationTest {

void AnswerLogin(const QString& login, const QString& password, bool cancel, std::function<void(QDialog*)> first) {
  WhenModal<StartDialog>([=](StartDialog* d) {
    // first runs before any field is typed, so it sees the dialog as it was shown.
    if (first) first(d);
    Type(d, "lineEdit_Login", login);
    Type(d, "lineEdit_Passw", password);
    cancel ? d->reject() : d->accept();
  });
}

void AnswerClose(bool exit, const QString& login, const QString& password, bool cancel,
                 std::function<void(QDialog*)> first) {
  WhenModal<CloseDialog>([=](CloseDialog* d) {
    if (first) first(d);
    // exit picks which radio button is clicked; if that button is not found, the dialog's choice
    // is left as it was.
    if (auto* radio = d->findChild<QRadioButton*>(exit ? "radioButtonExit" : "radioButtonAuth")) radio->click();
    Type(d, "lineEditLogin", login);
    Type(d, "lineEditPassword", password);
    cancel ? d->reject() : d->accept();
  });
}

QString LabelText(QDialog* dialog, const char* name) {
  auto* label = dialog->findChild<QLabel*>(name);
  // A missing label yields a marker naming it instead of an empty string, so a failing assertion
  // shows a readable value.
  return label ? label->text() : QString("(no label %1)").arg(name);
}

}  // namespace StationTest
