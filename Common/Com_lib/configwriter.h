#pragma once
// Appends the records of a Qt 4.8 data stream (big-endian ints and doubles, QString
// records) straight to a byte array, the counterpart of ConfigReader.
#include <QByteArray>
#include <QString>

class ConfigWriter {
 public:
  explicit ConfigWriter(QByteArray& out) : m_out(out) {}

  // A null string is the length FF FF FF FF and no text; an empty one the length 0.
  void WriteString(const QString& text);
  void WriteInt(qint32 value);
  void WriteDouble(double value);

 private:
  QByteArray& m_out;
};
