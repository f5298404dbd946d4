/*
 * Appends each value in the form ConfigReader reads back: big-endian, with a string as its byte
 * length followed by its UTF-16 units.
 */
#include "configwriter.h"

#include <QtEndian>
#include <cstring>

void ConfigWriter::WriteString(const QString& text) {
  if (text.isNull()) {
    WriteInt(-1);  // FF FF FF FF
    return;
  }
  // The length is in bytes, two per UTF-16 unit; the array grows first and the units are converted
  // straight into it.
  WriteInt(text.size() * 2);
  const int at = m_out.size();
  m_out.resize(at + text.size() * 2);
  qToBigEndian<quint16>(text.utf16(), text.size(), m_out.data() + at);
}

void ConfigWriter::WriteInt(qint32 value) {
  char bytes[4];
  qToBigEndian(value, bytes);
  m_out.append(bytes, sizeof bytes);
}

void ConfigWriter::WriteDouble(double value) {
  quint64 bits;
  std::memcpy(&bits, &value, sizeof bits);
  char bytes[8];
  qToBigEndian(bits, bytes);
  m_out.append(bytes, sizeof bytes);
}
