// The real box behind the seam shows what it is asked and returns the button pressed, for
// each shape of box the client programs ask.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "boxseam.h"

// Qt's font database keeps fontconfig's caches to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "boxes_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);  // kept: the offscreen platform leaks its screen
  return *app;
}

struct Shown {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString title, text, informative;
  QStringList captions;  // in the order the box lays them out
  QWidget* parent = nullptr;
};

// Runs `act` on the box once it is the modal window, looking every 10 ms.
void WhenBox(std::function<void(QMessageBox*)> act) {
  QTimer::singleShot(10, [act] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) act(box);
    else WhenBox(act);
  });
}

// Asks the real box; `press` answers it once what it showed was noted.
QMessageBox::StandardButton AskReal(const BoxSpec& spec, Shown& shown, std::function<void(QMessageBox*)> press) {
  WhenBox([&shown, press](QMessageBox* box) {
    shown = {box->icon(), box->windowTitle(), box->text(), box->informativeText(), {}, box->parentWidget()};
    for (QAbstractButton* b : box->buttons()) shown.captions << b->text();
    press(box);
  });
  BoxSeam seam;
  return seam.Ask(spec);
}

void Click(QMessageBox* box, QMessageBox::StandardButton button) { box->button(button)->click(); }

// The application comes before the test's own widgets.
class RealBox : public ::testing::Test {
 protected:
  RealBox() { App(); }
};

}  // namespace

TEST_F(RealBox, OneOkButtonWithoutParent) {
  Shown shown;
  const auto answer = AskReal({QMessageBox::Critical, "Закрытие", "Файл повреждён", QString(), {{QMessageBox::Ok, QString()}}},
                              shown, [](QMessageBox* box) { Click(box, QMessageBox::Ok); });
  EXPECT_EQ(answer, QMessageBox::Ok);
  EXPECT_EQ(shown.icon, QMessageBox::Critical);
  EXPECT_EQ(shown.title, "Закрытие");
  EXPECT_EQ(shown.text, "Файл повреждён");
  EXPECT_EQ(shown.informative, "");
  EXPECT_EQ(shown.captions.size(), 1);
  EXPECT_EQ(shown.parent, nullptr);
}

TEST_F(RealBox, CaptionsInformativeTextAndParent) {
  QWidget window;
  Shown shown;
  const auto answer = AskReal({QMessageBox::NoIcon, "Демо режим.", "Программа запущена в демо режиме. ", "Продолжить?",
                               {{QMessageBox::Yes, "Да"}, {QMessageBox::No, "Выход"}}, &window},
                              shown, [](QMessageBox* box) { Click(box, QMessageBox::No); });
  EXPECT_EQ(answer, QMessageBox::No);
  EXPECT_EQ(shown.informative, "Продолжить?");
  EXPECT_TRUE(shown.captions.contains("Да") && shown.captions.contains("Выход")) << shown.captions.join('|').toStdString();
  EXPECT_EQ(shown.captions.size(), 2);
  EXPECT_EQ(shown.parent, &window);
}

// A question dismissed with Escape answers with its No; a box ended without a button, with none.
TEST_F(RealBox, DismissedBoxes) {
  Shown shown;
  EXPECT_EQ(AskReal({QMessageBox::Question, "Удаление значка", "Удалить?", QString(),
                     {{QMessageBox::Yes, QString()}, {QMessageBox::No, QString()}}},
                    shown, [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }),
            QMessageBox::No);
  EXPECT_EQ(AskReal({QMessageBox::Warning, "Предупреждение", "Нет файла значка", QString(), {{QMessageBox::Ok, "ОК"}}},
                    shown, [](QMessageBox* box) { box->done(0); }),
            QMessageBox::NoButton);
  EXPECT_EQ(shown.captions, QStringList{"ОК"});
}
