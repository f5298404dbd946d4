// The workstation's small parts: dialogs, paths built from outside names, the icon cache
// and the board's counts.
#include <QApplication>
#include <QBitmap>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "closedialog.h"
#include "controllerlinks.h"
#include "iconcache.h"
#include "qttranslation.h"
#include "rtoview.h"
#include "startdialog.h"
#include "stationpaths.h"

namespace {

template <typename Dialog>
void ExpectPasswordClearedOnShow(const char* field) {
  Dialog dialog(nullptr);
  // The template keyword is needed because findChild is called on a dependent type.
  auto* password = dialog.template findChild<QLineEdit*>(field);
  ASSERT_NE(password, nullptr);
  dialog.show();
  // Text typed while shown must be gone after hide and show again, so clearing happens on every
  // show, not only at construction.
  password->setText("typed before");
  dialog.hide();
  dialog.show();
  EXPECT_TRUE(password->text().isEmpty());
}

TEST(Dialogs, PasswordFieldsAreEmptyEveryTimeTheyAreShown) {
  ExpectPasswordClearedOnShow<StartDialog>("lineEdit_Passw");
  ExpectPasswordClearedOnShow<CloseDialog>("lineEditPassword");
}

TEST(Dialogs, CloseDialogShowsTheLoginOnlyForAChangeOfUser) {
  CloseDialog dialog(nullptr);
  dialog.show();
  auto* exitNote = dialog.findChild<QLabel*>("labelExit");
  auto* login = dialog.findChild<QLineEdit*>("lineEditLogin");
  // The dialog opens in change-of-user mode: IsExit is false and the exit note is hidden.
  EXPECT_FALSE(exitNote->isVisible());
  EXPECT_FALSE(dialog.IsExit());
  dialog.findChild<QRadioButton*>("radioButtonExit")->click();
  EXPECT_TRUE(dialog.IsExit());
  EXPECT_TRUE(exitNote->isVisible());
  EXPECT_FALSE(login->isVisible());
  dialog.findChild<QRadioButton*>("radioButtonAuth")->click();
  EXPECT_FALSE(exitNote->isVisible());
  EXPECT_TRUE(login->isVisible());
}

// Every control of a dialog shows its whole text (the longest result line included, the
// standard buttons in Russian) and none covers another.
void ExpectWholeAndApart(QDialog& dialog, const char* resultLabel, const QStringList& results, const char* which) {
  // Each result text is tried in turn, because a longer one may widen or wrap the label and push
  // other controls.
  for (const QString& text : results) {
    dialog.findChild<QLabel*>(resultLabel)->setText(text);
    QList<QWidget*> shown;
    // Only visible direct children are compared, so controls hidden by the mode (the login in exit
    // mode) are left out.
    for (QWidget* w : dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (w->isVisible()) shown << w;
    for (int i = 0; i < shown.size(); ++i) {
      QWidget* w = shown[i];
      const std::string name = std::string(which) + " " + w->objectName().toStdString() + " with " + text.toStdString();
      EXPECT_TRUE(dialog.rect().contains(w->geometry())) << name;
      if (auto* label = qobject_cast<QLabel*>(w)) {
        // A word-wrapped label must be tall enough for its width; any other label must be wide
        // enough for its size hint.
        if (label->wordWrap()) EXPECT_LE(label->heightForWidth(label->width()), label->height()) << name;
        else EXPECT_LE(label->sizeHint().width(), label->width()) << name;
      } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
        EXPECT_LE(radio->sizeHint().width(), radio->width()) << name;
      } else if (auto* box = qobject_cast<QDialogButtonBox*>(w)) {
        for (QAbstractButton* b : box->buttons()) {
          EXPECT_TRUE(box->rect().contains(b->geometry())) << name;
          EXPECT_LE(b->sizeHint().width(), b->width()) << name;
          // "Cancel" on a standard button means the Russian translation was not applied.
          EXPECT_FALSE(b->text().contains("Cancel")) << name << ": " << b->text().toStdString();
        }
      }
      // Each widget is checked only against earlier ones, so each pair is tested once.
      for (int j = 0; j < i; ++j) EXPECT_FALSE(shown[j]->geometry().intersects(w->geometry())) << name << " covers " << shown[j]->objectName().toStdString();
    }
  }
}

TEST(Dialogs, EveryTextIsWholeAndNothingOverlaps) {
  // The translator must be installed before the dialogs are built, or their standard buttons keep
  // English text.
  ASSERT_TRUE(InstallQtRussian(*qApp)) << "set-up installs qttranslations5-l10n";
  StartDialog login(nullptr);
  login.SetIP();
  login.show();
  ExpectWholeAndApart(login, "label_AuthRes", {"Ошибка подключения", "Ошибка авторизации", "Сервер не отвечает"}, "login");
  const QStringList closeResults = {"Ошибка авторизации", "Нет подключения к серверу", "Сервер не отвечает"};
  CloseDialog close(nullptr);
  close.show();
  ExpectWholeAndApart(close, "label_ResA", closeResults, "change of user");
  close.findChild<QRadioButton*>("radioButtonExit")->click();
  // Exit mode shows the exit note and hides the login, so its layout is checked separately.
  ExpectWholeAndApart(close, "label_ResA", closeResults, "exit");
}

TEST(StationPaths, OnlyPlainNamesBecomePaths) {
  struct Case {
    const char* name;
    bool plain;
  } cases[] = {{"floor1.jpg", true}, {"План 2.jpg", true}, {"", false}, {".", false}, {"..", false},
               {"../x.jpg", false}, {"a/b", false}, {"a\\b", false}, {"a\nb", false}, {"..x", true}};
  for (const Case& c : cases) {
    EXPECT_EQ(StationPaths::IsPlainName(QString::fromUtf8(c.name)), c.plain) << c.name;
    // PlanImage returns an empty path exactly for the names IsPlainName rejects.
    EXPECT_EQ(StationPaths::PlanImage("/p", QString::fromUtf8(c.name)).isEmpty(), !c.plain) << c.name;
  }
  // Root, Config/Icons, type, set and state are joined with ".bmp". A ".." in either the state or
  // the set part gives an empty path.
  EXPECT_EQ(StationPaths::StateIcon("/p", "FIRE", "Default", "B_FIRE"), "/p/Config/Icons/FIRE/Default/B_FIRE.bmp");
  EXPECT_TRUE(StationPaths::StateIcon("/p", "FIRE", "Default", "../../x").isEmpty());
  EXPECT_TRUE(StationPaths::StateIcon("/p", "FIRE", "..", "B_FIRE").isEmpty());
  EXPECT_EQ(StationPaths::StoredIcon("/p", "/Config/Icons/plan_ref.bmp"), "/p/Config/Icons/plan_ref.bmp");
  // A stored path is accepted only under /Config/Icons; climbing out with ".." or starting
  // elsewhere gives empty.
  EXPECT_TRUE(StationPaths::StoredIcon("/p", "/Config/Icons/../../etc/x.bmp").isEmpty());
  EXPECT_TRUE(StationPaths::StoredIcon("/p", "/etc/x.bmp").isEmpty());
}

TEST(IconCache, ReadsAndMasksEachFileOnce) {
  QTemporaryDir dir;
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::white);
  image.setPixel(4, 4, qRgb(255, 0, 0));
  const QString path = dir.path() + "/icon.bmp";
  ASSERT_TRUE(image.save(path));
  IconCache cache;
  const QPixmap first = cache.Get(path);
  ASSERT_FALSE(first.isNull());
  EXPECT_FALSE(first.mask().isNull());
  // The file is deleted after the first read. An equal cacheKey on the next Get proves the pixmap
  // came from the cache.
  QFile::remove(path);
  EXPECT_EQ(cache.Get(path).cacheKey(), first.cacheKey());  // not read again
  EXPECT_TRUE(cache.Get(dir.path() + "/missing.bmp").isNull());
  // A missing file gives a null pixmap from Get and nullptr from NewCopy.
  EXPECT_EQ(cache.NewCopy(dir.path() + "/missing.bmp"), nullptr);
}

// State keywords from the server become paths: the cache keeps only so many of them.
TEST(IconCache, KeepsABoundedNumberOfPaths) {
  QTemporaryDir dir;
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::red);
  const QString path = dir.path() + "/icon.bmp";
  ASSERT_TRUE(image.save(path));
  IconCache cache;
  // 3 * kMaxPaths distinct missing paths are looked up. Size stays at kMaxPaths, so misses count
  // toward the bound too.
  for (int i = 0; i < 3 * IconCache::kMaxPaths; ++i) cache.Get(dir.path() + QString("/B_STATE%1.bmp").arg(i));
  EXPECT_EQ(cache.Size(), IconCache::kMaxPaths);
  // With the cache full, a real file still loads and Size does not grow, so an older entry gives
  // way.
  EXPECT_FALSE(cache.Get(path).isNull());
  EXPECT_EQ(cache.Size(), IconCache::kMaxPaths);
}

// The controllers' line cut to its room: as many serials as fit, then how many are down;
// the whole list when it fits.
TEST(ControllerLinks, TextCutToItsRoomCountsTheControllersDown) {
  ControllerLinks links;
  // The width function counts characters, so room here is measured in characters.
  const auto chars = [](const QString& text) { return int(text.size()); };
  EXPECT_EQ(links.TextWithin(1000, chars), QString());
  // Serials are reported from 140 down to 101, yet the text starts at 101: the list is sorted.
  for (int serial = 140; serial > 100; --serial) links.Report(serial, false);
  const QString whole = links.Text();
  ASSERT_TRUE(whole.startsWith("Нет связи с БЦП: 101, 102, 103")) << whole.toStdString();
  ASSERT_TRUE(whole.endsWith("139, 140")) << whole.toStdString();
  const QString two = "Нет связи с БЦП: 101, 102 … (всего 40)";
  const QString one = "Нет связи с БЦП: 101 … (всего 40)";
  const QString none = "Нет связи с БЦП: … (всего 40)";
  const struct {
    int room;
    QString text;
  } cases[] = {{int(whole.size()) + 50, whole}, {int(whole.size()), whole}, {int(two.size()), two},
               {int(two.size()) + 3, two},      {int(two.size()) - 1, one},  {int(one.size()), one},
               {int(one.size()) - 1, none},     {5, none},                   {0, none}};
  for (const auto& c : cases) EXPECT_EQ(links.TextWithin(c.room, chars).toStdString(), c.text.toStdString()) << c.room;
  // One short of whole, the cut ends at 137. Dropping ", 138, 139, 140" (15 chars) and adding " …
  // (всего 40)" (13) fits. Keeping 138 would be 3 over.
  const QString cut = links.TextWithin(int(whole.size()) - 1, chars);
  EXPECT_TRUE(cut.startsWith("Нет связи с БЦП: 101, 102, 103") && cut.endsWith(", 137 … (всего 40)")) << cut.toStdString();
  links.Report(101, true);
  links.Report(102, true);
  // Serials reported up leave the list, and the total falls from 40 to 38.
  EXPECT_EQ(links.TextWithin(int(two.size()), chars), "Нет связи с БЦП: 103, 104 … (всего 38)");
}

TEST(RTOView, CountsMoveBetweenRowsOneObjectAtATime) {
  QWidget parent;
  RTOView board(&parent);
  board.CreateStates();
  // From -1 adds an object: two adds put 2 in 257. Moving one to 260 leaves 1 there. Moving it on
  // to an unshown state empties 260, and Count reports -1 for that state.
  board.MoveObject(-1, 257);
  board.MoveObject(-1, 257);
  board.MoveObject(257, 260);
  board.MoveObject(260, 1283);  // a state the board does not show
  EXPECT_EQ(board.Count(257), 1);
  EXPECT_EQ(board.Count(260), 0);
  EXPECT_EQ(board.Count(1283), -1);
  // The text is rebuilt only by UpdateView, with six rows in fixed order.
  board.UpdateView();
  EXPECT_EQ(board.text(), "Пожар: 0</p><br>Тревога: 0</p><br>Неисправность: 0</p><br>На охране: 1</p><br>"
                          "Готов: 0</p><br>Не готов: 0");
}

}  // namespace
