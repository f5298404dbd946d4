#pragma once
// Settings requests have no reply of their own: the console reads the settings back and
// compares them with what it sent, so that a value the server refused is told, not hidden.
#include <QString>
#include <QStringList>
#include <QVector>

struct SentSetting {
  QString caption;  // the field as the form names it
  QString sent;
  QString held;     // what the server holds after the change
};

// One line per setting the server did not take: the field, what was sent, what stayed.
QStringList RefusedSettings(const QVector<SentSetting>& settings);
