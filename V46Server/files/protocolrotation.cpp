#include "protocolrotation.h"

#include <QFile>
#include <algorithm>
#include <cstring>

#include "jsonframe.h"
#include "qslog.h"
#include "qtutils.h"

namespace {

qint64 PeriodValue(const std::string& text) {
  bool ok = false;
  const qint64 v = QString::fromStdString(text).toLongLong(&ok);
  return ok ? qBound<qint64>(0, v, 100000000) : 0;  // not a number reads as 0
}

int CountLines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  int lines = 0;
  while (!f.atEnd()) lines += f.read(1000000).count('\n');
  return lines;
}

}  // namespace

bool ProtocolRotation::SeenSetting::Changed(const Json::Value& protocol, const char* key) {
  const Json::Value& value = JsonFrame::Member(protocol, key);
  const char* begin = nullptr;
  const char* end = nullptr;
  // The usual case, a string as before, compared in place without a copy.
  if (seen && value.isString() && value.getString(&begin, &end) && static_cast<size_t>(end - begin) == text.size() &&
      std::equal(begin, end, text.begin()))
    return false;
  std::string now = JsonFrame::GetString(protocol, key);
  if (seen && now == text) return false;
  seen = true;
  text = std::move(now);
  return true;
}

void ProtocolRotation::UseDirectory(const QString& configDir) {
  mConfigDir = configDir;
  const QString dirText = QString::fromStdString(mDirSetting.text.empty() ? std::string("Protocol") : mDirSetting.text);
  mDirAllowed = IsPlainFileName(dirText);
  mDir = configDir + "/" + dirText;
  mNameSetting.seen = false;  // the file's path is derived again
}

void ProtocolRotation::UseName(const QString& name) {
  mNameUsable = !name.isEmpty() && IsPlainFileName(name);
  const QDateTime begun = QDateTime::fromString(TimeOfName(name), kProtocolNameFormat);
  mNameIsTime = begun.isValid();
  mBegunMsecs = mNameIsTime ? begun.toMSecsSinceEpoch() : 0;
  mPath = mDir + "/" + name + ".txt";
}

// The time a file was begun at, and a number after it when several were begun within one
// second: "dd.MM.yyyy_hh-mm-ss", then "dd.MM.yyyy_hh-mm-ss_2", "_3", ...
QString ProtocolRotation::NewName(const QDateTime& now) {
  const QString time = now.toString(kProtocolNameFormat);
  if (time != mLastTime) {
    mLastTime = time;
    mSequence = 0;
  }
  for (;;) {
    const QString name = ++mSequence == 1 ? time : time + '_' + QString::number(mSequence);
    // A file of that name from before a restart is not taken up again.
    if (name.toStdString() != mNameSetting.text && !QFile::exists(mDir + "/" + name + ".txt")) return name;
  }
}

QString ProtocolRotation::TimeOfName(const QString& name) {
  const int time = static_cast<int>(std::strlen(kProtocolNameFormat));
  if (name.size() <= time + 1 || name[time] != '_') return name;
  for (int i = time + 1; i < name.size(); ++i)
    if (!name[i].isDigit()) return name;
  return name.left(time);
}

void ProtocolRotation::StartFile(Json::Value& protocol, const QDateTime& now) {
  const QString name = NewName(now);
  std::string text = name.toStdString();
  protocol["CurrentProtocolFile"] = text;
  mNameSetting.text = std::move(text);
  mNameSetting.seen = true;
  UseName(name);
}

ProtocolTarget ProtocolRotation::Next(Json::Value& protocol, const QString& configDir, int& lineCount, bool& counted,
                                      const QDateTime& now) {
  ProtocolTarget target;
  const bool dirChanged = mDirSetting.Changed(protocol, "Protocol");
  if (dirChanged || configDir != mConfigDir) UseDirectory(configDir);
  if (!mDirAllowed) {
    LOG_ERROR() << "Protocol directory name refused; event line not written";
    return target;
  }
  if (mDaysSetting.Changed(protocol, "PeriodDays")) mPeriodSecs = PeriodValue(mDaysSetting.text) * 86400;
  if (mRecordsSetting.Changed(protocol, "PeriodRecords")) mPeriodRecords = PeriodValue(mRecordsSetting.text);
  if (mNameSetting.Changed(protocol, "CurrentProtocolFile")) UseName(QString::fromStdString(mNameSetting.text));
  if (!counted && mNameUsable) {
    // The first line after a start: the current file's lines are counted once.
    lineCount = CountLines(mPath);
    counted = true;
  }
  // As QDateTime::secsTo, with the begin converted once per name.
  const qint64 age = mNameIsTime ? (now.toMSecsSinceEpoch() - mBegunMsecs) / 1000 : Q_INT64_C(0x7FFFFFFFFFFFFFFF);
  if (!mNameUsable || age > mPeriodSecs || lineCount >= mPeriodRecords) {
    StartFile(protocol, now);
    target.save = true;
    lineCount = 0;
    counted = true;
  }
  target.write = true;
  target.dir = mDir;
  target.path = mPath;
  return target;
}
