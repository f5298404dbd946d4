#pragma once
// Which protocol file the next line goes to: the part of the protocol writing that reads and
// changes the "Protocol" settings, without touching the file itself.
#include <QDateTime>
#include <QString>
#include <json/json.h>
#include <string>

constexpr const char* kProtocolNameFormat = "dd.MM.yyyy_hh-mm-ss";

// Where one line goes.
struct ProtocolTarget {
  bool write = false;  // false when the directory setting is refused
  bool save = false;   // "CurrentProtocolFile" changed: the configuration is to be saved
  QString dir;
  QString path;
};

// Decides the file of each line: a new file after "PeriodDays" days or "PeriodRecords"
// lines, each with a name of its own (files begun within one second are numbered). What it derives from a setting (paths,
// periods, the time in a file name) is kept until that setting's text changes, so a line
// costs a few string comparisons while the settings stay the same.
class ProtocolRotation {
 public:
  // `protocol` is the "Protocol" object of the configuration (its "CurrentProtocolFile"
  // may change), `lineCount` the line counter of the current file and `counted` whether
  // that counter is known (false after a start: the file's lines are then counted once).
  // The caller counts the line in `lineCount` when it writes it.
  ProtocolTarget Next(Json::Value& protocol, const QString& configDir, int& lineCount, bool& counted,
                      const QDateTime& now);

 private:
  // The text of one setting as last seen.
  struct SeenSetting {
    bool seen = false;
    std::string text;
    // True when the setting's text differs from the last one seen (or none was seen yet).
    bool Changed(const Json::Value& protocol, const char* key);
  };
  void UseDirectory(const QString& configDir);
  void UseName(const QString& name);
  // Starts a file named after `now`, under a name no other file has.
  void StartFile(Json::Value& protocol, const QDateTime& now);
  QString NewName(const QDateTime& now);
  // The time part of a file name (the name itself when it has no number after the time).
  static QString TimeOfName(const QString& name);

  SeenSetting mDirSetting, mDaysSetting, mRecordsSetting, mNameSetting;
  QString mConfigDir;
  bool mDirAllowed = false;
  QString mDir;
  qint64 mPeriodSecs = 0;
  qint64 mPeriodRecords = 0;
  bool mNameUsable = false;  // a plain, not empty file name
  bool mNameIsTime = false;
  qint64 mBegunMsecs = 0;  // the time in the name since 1970, UTC
  QString mPath;
  QString mLastTime;  // the time of the last name made, and how many were made with it
  int mSequence = 0;
};
