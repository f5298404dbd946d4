/*
 * Decodes strings, ints and doubles in place from a byte array, checking the bytes left before
 * every read so that no read passes the end.
 */
#include "configreader.h"

#include <QLatin1String>
#include <QtEndian>
#include <cstring>

namespace {

// Callers pass an even size; size / 2 UTF-16 units are converted from big-endian into the new
// string.
QString DecodeUtf16BigEndian(const char* bytes, quint32 size) {
  if (size == 0) return QString(QLatin1String(""));  // empty, not null
  QString text(int(size / 2), Qt::Uninitialized);
  qFromBigEndian<quint16>(bytes, size / 2, text.data());
  return text;
}

}  // namespace

// Matches by content, not by pointer; the eight slots are overwritten in turn, and they point into
// the reader's bytes, so a RecentStrings must not outlive the data it was given.
QString RecentStrings::Get(const char* utf16BigEndian, quint32 bytes) {
  for (const Entry& e : m_entries)
    if (e.bytes && e.size == bytes && std::memcmp(e.bytes, utf16BigEndian, bytes) == 0) return e.text;
  Entry& slot = m_entries[m_next];
  m_next = (m_next + 1) % int(m_entries.size());
  slot = {utf16BigEndian, bytes, DecodeUtf16BigEndian(utf16BigEndian, bytes)};
  return slot.text;
}

bool ConfigReader::ReadString(QString& out, RecentStrings* recent) {
  if (Left() < 4) return false;
  const quint32 size = qFromBigEndian<quint32>(m_pos);
  if (size == 0xFFFFFFFFu) {
    out = QString();
    m_pos += 4;
    return true;
  }
  // An odd length, or one longer than the bytes after the length field, makes the read fail.
  if (size % 2 != 0 || qint64(size) > Left() - 4) return false;
  const char* text = m_pos + 4;
  m_pos = text + size;
  out = recent ? recent->Get(text, size) : DecodeUtf16BigEndian(text, size);
  return true;
}

bool ConfigReader::ReadInt(int& out) {
  if (Left() < 4) return false;
  out = qFromBigEndian<qint32>(m_pos);
  m_pos += 4;
  return true;
}

bool ConfigReader::ReadDouble(double& out) {
  if (Left() < 8) return false;
  const quint64 bits = qFromBigEndian<quint64>(m_pos);
  std::memcpy(&out, &bits, sizeof out);
  m_pos += 8;
  return true;
}

bool ConfigReader::ReadCount(int& out, qint64 minBytes) {
  // The product is formed in 64 bits, so a count near 2^31 times 40 cannot overflow; a negative
  // count fails.
  return ReadInt(out) && out >= 0 && qint64(out) * minBytes <= Left();
}
