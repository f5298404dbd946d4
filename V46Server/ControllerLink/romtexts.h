#pragma once
// The controller's fixed texts (its ROM texts), a text by number. The store holds them in
// UTF-8, read once at start from a data file beside the server, one "number<TAB>text" per
// line; an installation may replace the file with the maker's table. A number the file
// does not hold has the empty text, and every lookup built on the store applies its own
// default then.
#include <QString>

constexpr unsigned kRomTextCount = 777;    // numbers 0..776
constexpr int kRomTextMaxChars = 63;       // longer texts are cut
constexpr const char* kRomTextsFileName = "RomTexts.txt";

// Replaces the store with the texts of the file. Returns the number of texts taken, or -1
// when the file cannot be read (the store is then empty). Lines that are empty or begin
// with '#' are comments; malformed lines are skipped and logged. Call before the threads
// that read the store start: pointers from GetRomText stay valid until the next load.
int LoadRomTexts(const QString& path);
// The same for the bytes of such a file; `origin` names them in log lines.
int LoadRomTextsFromData(const QByteArray& data, const QString& origin);
// Loads kRomTextsFileName from the directory of the executable.
int LoadRomTextsBesideProgram();

// The text of a number in UTF-8; the empty text for a number without one.
const char* GetRomText(unsigned pos);
// The same text as a QString.
void QGetRomText(unsigned pos, QString& str);
// A display-set string of the controller converted to UTF-8 (at most 127 bytes).
void RomTextToQString(const char* rom, QString& str);
