/*
 * Builds the display text of an event parameter. GetProtocolParamsString picks a format in Compose
 * by the parameter's type and fills it from ROM texts, area names, and state or return-code texts.
 * Bounded then cuts the result to the parameter-text limits. Depending on the type, the 16-bit
 * value is read whole or split into a high and a low byte. Every text comes from the ROM text
 * store, so that store must be loaded before the first call.
 */
#include "paramtexts.h"

#include <QVector>

#include "returncodetexts.h"
#include "romtexts.h"
#include "statetexts.h"
#include "textformat.h"

namespace {

// Indexed by area number. GetBCPTrainAreaName checks the index against this array's length of 21
// entries.
const unsigned kAreaTexts[] = {341, 360, 361, 343, 342, 358, 9,   238, 327, 643, 644,
                               122, 667, 664, 320, 603, 676, 683, 719, 12,  11};
constexpr uint16_t kAll = 0xFFFF;
constexpr double kVoltsPerUnit = 0.12166488794023479;

const char* R(unsigned n) { return GetRomText(n); }

// The return code as its ROM text, or as "E%03u" when it has none.
QString ReturnCodeText(unsigned code) {
  QString text;
  GetReturnCodeString(code, true, text);
  return text;
}

QString LoopValueText(unsigned h, unsigned l) {
  // Example: h = 0 and l = 100 give 100 × kVoltsPerUnit + 0.5 = 12.67, which prints as 12.7.
  if (h == 0) return QString::asprintf("%s: %2.1fV", R(381), l * kVoltsPerUnit + 0.5);
  if (h <= 8) return FormatText("%s %s%u:%u", R(736), R(119), h, l);
  // A low byte of 255 is shown with '>' before it, and any other value with a space.
  if (h == 9) return FormatText("%s:%c%u", R(527), l == 255 ? '>' : ' ', l);
  return QString();
}

QString Compose(uint8_t type, unsigned d) {
  // The low byte also picks the area name, which is looked up for every type but shown only by
  // some. For example, d = 0x0305 gives h = 3 and l = 5.
  const unsigned l = d & 0xFF, h = d >> 8;
  const char* area = GetBCPTrainAreaName(l);
  switch (type) {
    case 1: return d == kAll ? R(149) : FormatText("%s N%u", R(87), d);
    // Values up to 254 print whole. From 255 up, the high byte prints in decimal and the low byte
    // in hex, so 0x1234 reads as ": 18[34h]".
    case 3: return d <= 254 ? FormatText("%s: %u", R(170), d) : FormatText("%s: %u[%02Xh]", R(170), h, l);
    case 4: return FormatText("%s N%u", R(203), d);
    case 5: return FormatText("%s N%u", R(119), d);
    case 6: return R(445);
    case 7: return d == kAll ? R(149) : FormatText("%s N%u", R(224), d);
    case 8: return d == kAll ? FormatText("%s%s", R(511), R(149)) : FormatText("%s N%u", R(510), d);
    case 9: return GetStateString(uint16_t(d), true, false);
    case 10:
    case 11: return FormatText("%s %s N%u", R(445), R(224), d);
    // Shown one-based, so a value of 0 prints as 1.
    case 12: return FormatText("%s %u", R(558), d + 1);
    case 13: return R(557);
    case 14: return area;
    case 15: return FormatText("%s N%u", R(567), d);
    case 16: return FormatText("%s: ", R(240)) + ReturnCodeText(d);
    case 18: return FormatText("%s %u", R(240), d);
    case 19: return FormatText("%s%u %s", R(119), h, area);
    case 20: return FormatText("%s: %u %s: %u", R(267), h, R(226), l);
    case 21: return FormatText("%s %u", R(266), d);
    case 22: return FormatText("%s%u %s", R(266), h, area);
    case 23: return FormatText("%s: %s", R(698), area);
    case 24: return FormatText("%s: %s", R(699), area);
    case 25: return FormatText("%s N%u", R(702), d);
    case 26: return FormatText("%s: %s", R(558), area);
    case 27: return FormatText("%s: %s", R(711), area);
    case 28: return FormatText("%u %s", d, R(333));
    case 29: return LoopValueText(h, l);
    case 31: return d == 0 ? "COM" : d == 1 ? "Ethernet" : "Unknown connection";
    default: return QString();
  }
}

// Cuts a text to the character and byte bounds of a parameter text, at a character
// boundary.
QString Bounded(const QString& text) {
  // Nearly every text is short: a UTF-16 unit takes at most 3 UTF-8 bytes.
  if (text.size() <= kParamTextMaxChars && text.size() * 3 <= kParamTextMaxBytes) return text;
  // Counting in code points keeps a surrogate pair from being split. Trailing characters are then
  // dropped one at a time until the UTF-8 form fits: 63 three-byte characters (189 bytes) shrink
  // to 42 (126 bytes).
  QVector<uint> chars = text.toUcs4();
  if (chars.size() > kParamTextMaxChars) chars.resize(kParamTextMaxChars);
  while (QString::fromUcs4(chars.constData(), chars.size()).toUtf8().size() > kParamTextMaxBytes) chars.removeLast();
  return QString::fromUcs4(chars.constData(), chars.size());
}

}  // namespace

const char* GetBCPTrainAreaName(unsigned area) {
  return area < sizeof kAreaTexts / sizeof kAreaTexts[0] ? GetRomText(kAreaTexts[area]) : "";
}

void GetProtocolParamsString(uint8_t type, uint16_t data, QString& qProtParam) {
  // A type with no format composes to the empty text, which passes through unchanged.
  qProtParam = Bounded(Compose(type, data));
}
