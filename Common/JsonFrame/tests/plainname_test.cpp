/*
 * Runs IsPlainName over accepted names (Cyrillic, a leading "..") and rejected ones: empty, dot
 * names, either separator, tab and DEL.
 */
#include <gtest/gtest.h>

#include "plainname.h"

TEST(PlainName, OnlyOneComponentWithoutControlCharacters) {
  const struct {
    const char* name;
    bool plain;
  } cases[] = {{"Protocol", true}, {"Журнал.txt", true}, {"..x", true},  {"", false},
               {".", false},       {"..", false},        {"../evil.log", false}, {"a/b", false},
               {"a\\b", false},    {"a\tb", false},      {"a\x7f", false}};
  for (const auto& c : cases) EXPECT_EQ(IsPlainName(QString::fromUtf8(c.name)), c.plain) << c.name;
}
