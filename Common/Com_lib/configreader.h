#pragma once
// Reads the records of a Qt 4.8 data stream (big-endian ints and doubles, QString records)
// straight from the bytes in memory, refusing every count and length that the bytes left
// cannot hold, so a damaged file neither loops long nor allocates more than it holds.
#include <QByteArray>
#include <QString>
#include <array>

// Icons of one file mostly share a few image paths and icon sets: a text equal to one of
// the last few read for the same field shares that string instead of allocating a copy.
class RecentStrings {
 public:
  QString Get(const char* utf16BigEndian, quint32 bytes);

 private:
  struct Entry {
    const char* bytes = nullptr;
    quint32 size = 0;
    QString text;
  };
  std::array<Entry, 8> m_entries;
  int m_next = 0;
};

class ConfigReader {
 public:
  // data must outlive the reader.
  explicit ConfigReader(const QByteArray& data) : m_pos(data.constData()), m_end(m_pos + data.size()) {}

  qint64 Left() const { return m_end - m_pos; }

  // A null string record (length FF FF FF FF) gives a null string, length 0 an empty one.
  bool ReadString(QString& out, RecentStrings* recent = nullptr);
  bool ReadInt(int& out);
  bool ReadDouble(double& out);
  // A count of records each taking at least minBytes.
  bool ReadCount(int& out, qint64 minBytes);

 private:
  const char* m_pos;
  const char* m_end;
};
