/*
 * Appends event lines to protocol files rotated by age and line count. ProtocolFile::Write reads
 * the directory and current file name from the protocol settings, starts a file named by the
 * current time when the name is missing, too old or full, records a changed name in the settings,
 * and appends one line with its line breaks turned to spaces. The open file is reused while its
 * path, device and inode still match and reopened otherwise, so a file renamed or removed from
 * under the server is made again. Begun caches the start time parsed from the current name.
 */
#include "protocolfiles.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>

#include "jsonframe.h"
#include "qslog.h"
#include "qtutils.h"

namespace {

// Settings are stored as text; a number is clamped to 0..100000000, e.g. "-5" gives 0 and "7"
// gives 7.
qint64 Setting(const Json::Value& protocol, const char* key) {
  bool ok = false;
  const qint64 v = QString::fromStdString(JsonFrame::GetString(protocol, key)).toLongLong(&ok);
  return ok ? qBound<qint64>(0, v, 100000000) : 0;  // not a number reads as 0
}

// Counts line feeds in 1000000-byte chunks, so a last line without one is not counted; an
// unreadable file counts 0.
int CountLines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  int lines = 0;
  while (!f.atEnd()) lines += f.read(1000000).count('\n');
  return lines;
}

}  // namespace

QString OneLine(const QString& text) {
  QString out = text;
  for (QChar& c : out)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = ' ';
  return out;
}

const QDateTime& ProtocolFile::Begun(const QString& name) {
  // A default QString compares equal to an empty name, so the null check forces parsing on the
  // first call.
  if (name != mBegunName || mBegunName.isNull()) {
    mBegunName = name;
    mBegun = QDateTime::fromString(name, kProtocolNameFormat);
    // An unparsable name leaves mBegun invalid and mBegunMsecs at 0.
    mBegunMsecs = mBegun.isValid() ? mBegun.toMSecsSinceEpoch() : 0;
  }
  return mBegun;
}

bool ProtocolFile::IsOpenAt(const QString& path) const {
  struct stat now {};
  // Device and inode must match those recorded at open, so a file renamed away or replaced at the
  // same path counts as not open.
  return mFile.isOpen() && mPath == path && ::stat(mNativePath.constData(), &now) == 0 && now.st_dev == mDevice &&
         now.st_ino == mInode;
}

bool ProtocolFile::Open(const QString& dir, const QString& path) {
  mFile.close();
  MakeServerDir(dir);  // it may have been removed or renamed while the server ran
  mFile.setFileName(path);
  if (!mFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return false;
  struct stat opened {};
  // The opened descriptor's device and inode are recorded for IsOpenAt.
  if (::fstat(mFile.handle(), &opened) != 0) {
    mFile.close();
    return false;
  }
  mPath = path;
  mNativePath = QFile::encodeName(path);
  mDevice = opened.st_dev;
  mInode = opened.st_ino;
  return true;
}

bool ProtocolFile::Write(Json::Value& protocol, const QString& configDir, int& lineCount, bool& counted,
                         const QString& line, const QDateTime& now) {
  bool save = false;
  std::string dirName = JsonFrame::GetString(protocol, "Protocol");
  if (dirName.empty()) dirName = "Protocol";
  const QString dirText = QString::fromStdString(dirName);
  if (!IsPlainFileName(dirText)) {
    LOG_ERROR() << "Protocol directory name refused; event line not written";
    return false;
  }
  const QString dir = configDir + "/" + dirText;
  QString name = QString::fromStdString(JsonFrame::GetString(protocol, "CurrentProtocolFile"));
  const std::string before = name.toStdString();
  // A missing or refused name starts a fresh file with a count of 0.
  if (name.isEmpty() || !IsPlainFileName(name)) {
    name = now.toString(kProtocolNameFormat);
    lineCount = 0;
    counted = true;
  } else if (!counted) {
    // The first line after a start: the current file's lines are counted once.
    lineCount = CountLines(dir + "/" + name + ".txt");
    counted = true;
  }
  // As QDateTime::secsTo, with the begin converted once per name.
  const qint64 age = Begun(name).isValid() ? (now.toMSecsSinceEpoch() - mBegunMsecs) / 1000 : Q_INT64_C(0x7FFFFFFFFFFFFFFF);
  // E.g. with PeriodDays 30, a file begun 31 days ago is older than 2592000 seconds and is
  // replaced; a PeriodRecords of 0, or not a number, replaces the file at every line.
  if (age > Setting(protocol, "PeriodDays") * 86400 || lineCount >= Setting(protocol, "PeriodRecords")) {
    name = now.toString(kProtocolNameFormat);
    lineCount = 0;
  }
  // Lines within the same second share a name, and so a file.
  if (name.toStdString() != before) {
    protocol["CurrentProtocolFile"] = name.toStdString();
    save = true;
  }
  const QString path = dir + "/" + name + ".txt";
  if (!IsOpenAt(path) && !Open(dir, path)) {
    LOG_ERROR() << "Protocol file " << path << " cannot be opened";
    return save;
  }
  QString text = line;
  text.replace('\r', ' ').replace('\n', ' ');
  const QByteArray bytes = text.toUtf8() + '\n';
  if (mFile.write(bytes) == bytes.size()) {
    ++lineCount;
  } else {
    LOG_ERROR() << "Protocol line not written to " << path;
    // Closing makes IsOpenAt fail for the next line, which then reopens the file.
    mFile.close();  // opened again for the next line
  }
  // True tells the caller the settings changed and should be saved, even when the line was not
  // written.
  return save;
}

bool WriteProtocolLine(Json::Value& protocol, const QString& configDir, int& lineCount, bool& counted,
                       const QString& line, const QDateTime& now) {
  // A new ProtocolFile each call, so the file is opened for this one line and closed when the
  // object is destroyed.
  ProtocolFile file;
  return file.Write(protocol, configDir, lineCount, counted, line, now);
}
