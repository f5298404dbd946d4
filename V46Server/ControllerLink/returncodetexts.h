#pragma once
// Texts of the controller's return codes, by way of the ROM texts.
#include <QString>

constexpr unsigned kNoReturnCodeText = 41;  // text number of a code without a text

// The ROM text number of a return code; kNoReturnCodeText for a code without one.
unsigned GetErrorCodeText(unsigned error);
// The text of a return code: with `fname`, its ROM text when it has one; otherwise (and
// when that text is empty) the code as "E%03u".
void GetReturnCodeString(unsigned error, bool fname, QString& str);
