#pragma once
// What the configurator's tests share: the application object (offscreen), a program
// directory with plan images and icon sets drawn by the test, a dialog seam that answers
// for the user, and the start of a window against a server.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogseam.h"
#include "eventwait.h"
#include "mainwindow.h"
#include "recordingboxes.h"

// A program directory: Config/Planes with JPEG plans, Config/Icons with icon sets.
class TestSite {
 public:
  TestSite();
  QString Dir() const { return mDir.path(); }
  // A plan image of 400 by 300 pixels, filled with `color`, at Config/Planes/<name>.jpg.
  QString AddPlanImage(const QString& name, QColor color);
  // A 24 by 24 icon with a coloured disc at Config/Icons/<drawType>/<set>/default.bmp.
  void AddIcon(const QString& drawType, const QString& set, QColor color);
  void AddPlanRefIcon();
  QByteArray ArmConf() const;
  bool WriteArmConf(const QByteArray& bytes) const;
  // The plans armconf.dat holds now, read as the workstation reads them; the caller frees
  // them and their icons.
  QList<GraphPlan*> SavedPlans() const;
  QString ArmConfPath() const { return Dir() + "/Config/armconf.dat"; }
  // Cuts the last byte off armconf.dat, which leaves a file that cannot be read.
  bool DamageArmConf() const;

 private:
  QTemporaryDir mDir;
};

// Answers for the user: logins from a queue (none left: Cancel), every box through the
// recording boxes (the next queued answer, else Yes or OK), the file dialog and the
// icon-set chooser with what the test set.
class TestDialogs : public DialogSeam {
 public:
  QMessageBox::StandardButton Ask(const BoxSpec& box) override { return boxes.Ask(box); }
  QString OpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) override;
  int ExecDialog(QDialog* dialog) override;

  struct Login {
    QString ip, password;
  };
  std::deque<Login> logins;
  // Runs as each login dialog opens, with the number of dialogs opened before it.
  std::function<void(int)> onLoginDialog;
  std::vector<QString> loginLabels;  // the result label as each login dialog opened
  RecordingBoxes boxes;
  QString fileToOpen;
  QString lastFileDir, lastFileFilter;
  QString signToChoose;              // empty: accepted without a selection
  QStringList offeredSigns;
  bool rejectSign = false;
};

// A window logged in to 127.0.0.1:port with `password`, its objects and saved file loaded.
// The login queued first is tried first; the one given here comes last.
std::unique_ptr<MainWindow> OpenWindow(const TestSite& site, TestDialogs& dialogs, RecordingPrompts& prompts,
                                       quint16 port, const QString& password, bool waitForConfig = true);

class Visualizer;
// Input as the user gives it: a click on the object's row of the table, on an icon of the
// shown plan, and adding a plan through the file dialog.
int ProxyRowOf(MainWindow& w, int objectId);
void ClickRow(MainWindow& w, int objectId);
void ClickIcon(MainWindow& w, Visualizer* vis);
void AddPlan(MainWindow& w, TestDialogs& dialogs, const QString& file);
// The plan names in the order of the plan list widget and of the window's plan list.
QStringList ListNames(MainWindow& w);
QStringList PlanNames(const QList<GraphPlan*>& plans);
// The object ids of the table's rows, in row order; the ids from..to.
std::vector<int> TableIds(MainWindow& w);
std::vector<int> Range(int from, int to);

// Readable texts in the messages of failed expectations.
#include <ostream>
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
