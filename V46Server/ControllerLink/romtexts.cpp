/*
 * Keeps the ROM texts in one process-wide array of 777 UTF-8 strings. The array is filled by
 * parsing a text file, or its bytes, line by line, and is read by number through GetRomText and
 * QGetRomText. Each load clears the whole array first, so texts from two loads never mix.
 */
#include "romtexts.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextCodec>
#include <QVector>
#include <array>
#include <string>

#include "charchain.h"
#include "qslog.h"

namespace {

constexpr qint64 kMaxFileBytes = 1 << 20;

std::array<std::string, kRomTextCount>& Store() {
  // A function-local static, built on first use and shared by every caller without locking.
  static std::array<std::string, kRomTextCount> texts;
  return texts;
}

// Parses "number<TAB>text"; false for a line that is not of that form.
bool ParseLine(const QByteArray& line, unsigned& number, QString& text) {
  const int tab = line.indexOf('\t');
  // A tab at index 1 to 4 allows one to four digits. A tab at index 0, or after five or more
  // characters, rejects the line.
  if (tab <= 0 || tab > 4) return false;
  number = 0;
  for (int i = 0; i < tab; ++i) {
    if (line[i] < '0' || line[i] > '9') return false;
    number = number * 10 + unsigned(line[i] - '0');
  }
  if (number >= kRomTextCount) return false;
  QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
  text = QTextCodec::codecForName("UTF-8")->toUnicode(line.constData() + tab + 1, line.size() - tab - 1, &state);
  // Any invalid UTF-8 rejects the line instead of storing substitute characters. An empty text
  // after the tab is accepted and stored as empty.
  if (state.invalidChars != 0) return false;
  const QVector<uint> chars = text.toUcs4();
  if (chars.size() > kRomTextMaxChars) text = QString::fromUcs4(chars.constData(), kRomTextMaxChars);
  return true;
}

}  // namespace

int LoadRomTexts(const QString& path) {
  for (std::string& t : Store()) t.clear();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    LOG_ERROR() << "ROM texts: cannot read " << path;
    return -1;
  }
  // Reading one byte past the limit tells a file larger than 1048576 bytes apart from one of
  // exactly that size.
  const QByteArray data = file.read(kMaxFileBytes + 1);
  if (data.size() > kMaxFileBytes) {
    LOG_ERROR() << "ROM texts: " << path << " is larger than " << kMaxFileBytes << " bytes";
    return -1;
  }
  return LoadRomTextsFromData(data, path);
}

int LoadRomTextsFromData(const QByteArray& data, const QString& origin) {
  for (std::string& t : Store()) t.clear();
  int taken = 0;
  int lineNo = 0;
  for (QByteArray line : data.split('\n')) {
    ++lineNo;
    if (line.endsWith('\r')) line.chop(1);
    if (line.isEmpty() || line.startsWith('#')) continue;
    unsigned number = 0;
    QString text;
    if (!ParseLine(line, number, text)) {
      LOG_WARN() << "ROM texts: line " << lineNo << " of " << origin << " skipped";
      continue;
    }
    // A number given twice keeps the later text, yet both lines count in the returned total.
    Store()[number] = text.toStdString();
    ++taken;
  }
  return taken;
}

int LoadRomTextsBesideProgram() {
  return LoadRomTexts(QCoreApplication::applicationDirPath() + "/" + kRomTextsFileName);
}

const char* GetRomText(unsigned pos) { return pos < kRomTextCount ? Store()[pos].c_str() : ""; }

void QGetRomText(unsigned pos, QString& str) { str = QString::fromUtf8(GetRomText(pos)); }

void RomTextToQString(const char* rom, QString& str) {
  // Converts the display set to Windows-1251 in 64 bytes, then to UTF-8 in 128 bytes, so a longer
  // input is cut at each stage.
  char rus[64];
  DevToRusStr(rom, rus, sizeof rus);
  char utf8[128];
  cp2utf(rus, utf8, sizeof utf8);
  str = QString::fromUtf8(utf8);
}
