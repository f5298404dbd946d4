/*
 * Installs the Russian translation into a real application and expects two standard button texts
 * translated, which needs Qt's translations installed on the machine.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "qttranslation.h"

TEST(QtTranslation, StandardTextsComeInRussian) {
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  ASSERT_TRUE(InstallQtRussian(app)) << "set-up installs Qt's translations (qttranslations5-l10n)";
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("Отмена"));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QString::fromUtf8("&Да"));
}
