/*
 * Builds a complete WAV file in memory: a 44-byte header for mono 16-bit PCM at rate samples per
 * second, then seconds × rate samples of a sine that switches between 720 and 960 Hz. With the
 * defaults, 32000 samples make 64000 data bytes and a RIFF size of 64036.
 */
#include "alarmsound.h"

#include <QDataStream>
#include <cmath>

namespace AlarmSound {

QByteArray Wav(int seconds, int rate) {
  const int samples = seconds * rate;
  const qint32 dataBytes = samples * 2;
  QByteArray out;
  QDataStream s(&out, QIODevice::WriteOnly);
  s.setByteOrder(QDataStream::LittleEndian);
  s.writeRawData("RIFF", 4);
  s << qint32(36 + dataBytes);
  s.writeRawData("WAVEfmt ", 8);
  // The format chunk: 16 bytes long, format 1 (PCM), one channel, the rate, rate × 2 bytes per
  // second, 2 bytes per sample frame and 16 bits per sample.
  s << qint32(16) << qint16(1) << qint16(1) << qint32(rate) << qint32(rate * 2) << qint16(2) << qint16(16);
  s.writeRawData("data", 4);
  s << dataBytes;
  double phase = 0;
  for (int i = 0; i < samples; ++i) {
    // rate / 4 samples make a quarter second: at 16000, samples 0 to 3999 use 720 Hz and 4000 to
    // 7999 use 960 Hz. rate has to be at least 4.
    const double frequency = (i / (rate / 4)) % 2 ? 960.0 : 720.0;  // the tone changes every quarter second
    // The phase is accumulated rather than computed from i, so the wave stays continuous where the
    // tone switches.
    phase += 2 * M_PI * frequency / rate;
    // A peak of 12000 stays well inside the 16-bit range of ±32767.
    s << qint16(std::lround(12000 * std::sin(phase)));
  }
  return out;
}

}  // namespace AlarmSound
