#pragma once
// The character chain of controller texts: the controller's display character set to
// Windows-1251, and Windows-1251 to UTF-8.
#include <cstddef>
#include <cstdint>

// Entry j (0..87) is the display-set code of the Windows-1251 character 0xA8 + j; entry
// 88 turns into 0. The display set of this build is a Cyrillic character display: ASCII
// as it is, the Cyrillic letters that look like Latin ones on the Latin codes, the others
// from 0xA0 up and 0xE0 up; the Windows-1251 signs 0xA9..0xBF other than ё have no
// display code (0). The display shows its own '!' glyph at 0xED. An installation whose
// controllers use another display set replaces this table.
extern const uint8_t RusWinCharSet[89];
// Windows-1251 to Unicode code points; 0x98, unassigned, is 0.
extern const uint16_t utf[256];

// Display-set byte to Windows-1251: 0xED is '!'; a byte the table holds gives its
// character; any other byte is returned unchanged.
uint8_t DevToRus(uint8_t Dev);
// Windows-1251 byte to its display-set byte (the inverse of DevToRus for the letters).
uint8_t RusToDev(uint8_t Rus);
// Converts the zero-terminated display-set text into RusStr (which may be DevStr itself),
// writing at most `size` bytes including the terminator; the text is cut to fit.
void DevToRusStr(const char* DevStr, char* RusStr, size_t size);

// Windows-1251 text to UTF-8. Writes at most `lout` bytes to `res` including the
// terminator and always terminates (when lout > 0). Characters from U+0800 take three
// bytes; the unassigned byte 0x98 is skipped. Returns the bytes written plus 1, or -1
// when a character did not fit (the text is then cut before it). With `res` null, returns
// the bytes the whole text needs plus 1.
int cp2utf(const char* str, char* res, int lout);

// Display-set text to UTF-8 through both steps, bounded like cp2utf.
int DevToUtf8(const char* dev, char* res, int lout);
