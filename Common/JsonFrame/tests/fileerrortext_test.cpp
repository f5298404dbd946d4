// The usual file errors are told in Russian, the system's text after them.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "fileerrortext.h"

// Each errno case expects the Russian reason followed by the system's own text in parentheses.
TEST(FileErrorText, UsualReasonsInRussianWithTheSystemsText) {
  const struct {
    int error;
    const char* reason;
  } cases[] = {
      {ENOSPC, "нет места на диске"},
      {EACCES, "нет прав на запись"},
      {EROFS, "файловая система только для чтения"},
      {ENOENT, "нет такого каталога"},
  };
  for (const auto& c : cases) {
    // The expected system text is taken from strerror at run time, so the test does not depend on
    // the locale's wording.
    const QString system = QString::fromLocal8Bit(std::strerror(c.error));
    EXPECT_EQ(FileErrorText(system), QString::fromUtf8(c.reason) + " (" + system + ")");
  }
  // A text matching no known error gets the general write-error reason.
  EXPECT_EQ(FileErrorText("Some other failure"), "ошибка записи (Some other failure)");
}
