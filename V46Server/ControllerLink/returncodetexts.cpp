/*
 * Maps a controller return code to a ROM text number through a fixed table, then to a text, with a
 * numeric form as the fallback.
 */
#include "returncodetexts.h"

#include "romtexts.h"

namespace {

struct CodeText {
  unsigned code, text;
};

const CodeText kCodeTexts[] = {
    {0, 79},   {1, 217},  {2, 14},   {3, 15},   {4, 4},    {5, 2},    {6, 40},   {7, 46},
    {9, 647},  {10, 320}, {11, 167}, {15, 259}, {16, 353}, {17, 353}, {18, 368}, {21, 426},
    {32, 320}, {33, 463}, {43, 518}, {48, 573}, {49, 34},  {50, 545}, {51, 550}, {53, 556},
    {55, 608}, {56, 635}, {58, 468}, {59, 759},
};

}  // namespace

unsigned GetErrorCodeText(unsigned error) {
  // A linear search where the first match wins. A code missing from the table, such as 8, gives
  // kNoReturnCodeText.
  for (const CodeText& row : kCodeTexts)
    if (row.code == error) return row.text;
  return kNoReturnCodeText;
}

void GetReturnCodeString(unsigned error, bool fname, QString& str) {
  const unsigned text = GetErrorCodeText(error);
  if (fname && text != kNoReturnCodeText) {
    QGetRomText(text, str);
    if (!str.isEmpty()) return;
  }
  // Used without fname, or when there is no text or the text is empty. Code 8 gives E008 and code
  // 1234 gives E1234.
  str = QString::asprintf("E%03u", error);
}
