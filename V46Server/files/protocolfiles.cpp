/*
 * Writes one protocol line. The rotation picks the file and may start a new one, then the appender
 * adds the line. The line count rises only when every byte went in.
 */
#include "protocolfiles.h"

#include <algorithm>

#include "qslog.h"

QString OneLine(const QString& text) {
  const auto control = [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; };
  if (std::none_of(text.cbegin(), text.cend(), control)) return text;  // shared, not copied
  QString out = text;
  for (QChar& c : out)
    if (control(c)) c = ' ';
  return out;
}

bool ProtocolFile::Write(Json::Value& protocol, const QString& configDir, int& lineCount, bool& counted,
                         const QString& line, const QDateTime& now) {
  const ProtocolTarget target = mRotation.Next(protocol, configDir, lineCount, counted, now);
  // With no file to write to, the line is dropped and only the save flag is passed back.
  if (!target.write) return target.save;
  const QByteArray bytes = ProtocolLineBytes(line);
  if (mAppender.Append(target.dir, target.path, bytes) == bytes.size()) ++lineCount;
  else LOG_ERROR() << "Protocol line not written to " << target.path << ": " << mAppender.LastError();
  return target.save;
}

bool WriteProtocolLine(Json::Value& protocol, const QString& configDir, int& lineCount, bool& counted,
                       const QString& line, const QDateTime& now) {
  // A fresh ProtocolFile, so the rotation reads every setting anew and the file is opened for this
  // line alone.
  ProtocolFile file;
  return file.Write(protocol, configDir, lineCount, counted, line, now);
}
