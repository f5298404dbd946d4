#pragma once
// The alarm sound: a two-tone siren as 16-bit mono PCM in a WAV file.
#include <QByteArray>

namespace AlarmSound {

QByteArray Wav(int seconds = 2, int rate = 16000);

}  // namespace AlarmSound
