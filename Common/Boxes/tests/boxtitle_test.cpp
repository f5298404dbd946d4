// A box is as wide as its title needs: a window manager then shows the title whole.
#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include "boxseam.h"

TEST(BoxTitle, BoxWithAShortTextIsWideEnoughForItsTitle) {
  static int argc = 1;
  static char name[] = "boxes_tests";
  static char* argv[] = {name, nullptr};
  if (!qApp) new QApplication(argc, argv);  // kept: the offscreen platform leaks its screen
  const QString title = "Удаление неактуальных RTO.                            ";
  int width = 0;
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    width = box->width();
    box->close();
  });
  BoxSeam seam;
  seam.Ask({QMessageBox::NoIcon, title, "Да.", QString(), {{QMessageBox::Yes, "Закрыть."}}, nullptr});
  EXPECT_GE(width, TitleWidth(title, QApplication::font()));
}
