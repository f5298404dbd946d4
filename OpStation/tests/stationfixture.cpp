#include "stationfixture.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "closedialog.h"
#include "plansummary.h"
#include "startdialog.h"

namespace {

// Runs `answer` on the first modal dialog of type D, looking every 20 ms for up to 10 s.
template <typename D>
void WhenModal(std::function<void(D*)> answer, int triesLeft = 500) {
  QTimer::singleShot(20, [answer, triesLeft] {
    if (auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget())) answer(dialog);
    else if (triesLeft > 0) WhenModal<D>(answer, triesLeft - 1);
  });
}

void Type(QDialog* dialog, const char* field, const QString& text) {
  if (auto* edit = dialog->findChild<QLineEdit*>(field)) edit->setText(text);
}

}  // namespace

StationDir::StationDir() {
  PlanHandover::CopyTree(DEMO_STATION_DIR, mDir.path());
  const QString bin = mDir.path() + "/bin";
  QDir().mkpath(bin);
  QFile player(bin + "/aplay");
  player.open(QIODevice::WriteOnly);
  player.write("#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/aplay.log\"\nexec sleep 30\n");
  player.close();
  player.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("PATH", (bin + ":" + QString::fromLocal8Bit(qgetenv("PATH"))).toLocal8Bit());
}

QStringList StationDir::PlayerStarts() const {
  QFile log(mDir.path() + "/bin/aplay.log");
  if (!log.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
}

void StationDir::WriteArmconf(const QByteArray& bytes) const {
  QFile f(mDir.path() + "/Config/armconf.dat");
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(bytes);
}

namespace StationTest {

void AnswerLogin(const QString& login, const QString& password, bool cancel) {
  WhenModal<StartDialog>([=](StartDialog* d) {
    Type(d, "lineEdit_Login", login);
    Type(d, "lineEdit_Passw", password);
    cancel ? d->reject() : d->accept();
  });
}

void AnswerClose(bool exit, const QString& login, const QString& password, bool cancel) {
  WhenModal<CloseDialog>([=](CloseDialog* d) {
    if (auto* radio = d->findChild<QRadioButton*>(exit ? "radioButtonExit" : "radioButtonAuth")) radio->click();
    Type(d, "lineEditLogin", login);
    Type(d, "lineEditPassword", password);
    cancel ? d->reject() : d->accept();
  });
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > timeoutMs) return false;
    QTest::qWait(20);
  }
  return true;
}

}  // namespace StationTest
