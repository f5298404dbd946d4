#pragma once
// The controller's display character set: the Cyrillic character generator of its
// LCD panel. ASCII stays as it is; Cyrillic letters that look like Latin ones use the
// Latin code, the others codes from 0xA0 up.
#include <string>

#include "frame.h"

namespace ctlsim {

// UTF-8 text to display-set bytes; a character the panel cannot show becomes '?'.
Bytes EncodeDisplayText(const std::string& utf8);
// Display-set bytes (up to a zero byte) to UTF-8; codes outside the table become '?'.
std::string DecodeDisplayText(const Bytes& dev);

}  // namespace ctlsim
