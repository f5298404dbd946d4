#pragma once
#include "qtutils.h"
// Small text helpers of the web server's answers.
#include <ctime>
#include <string>

// `text` with &, <, >, " and ' replaced by their HTML entities.
std::string HtmlEscape(const std::string& text);
// ConstantTimeEquals comes from the server's shared helpers.
// The time in UTC in the 24-character asctime form, e.g. "Thu Dec 14 13:49:17 2026".
std::string AscTimeUtc(std::time_t when);
