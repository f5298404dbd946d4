// Controller texts from outside bytes: the ROM text file, the character chain with any
// output bound, and the parameter, event and state texts built on what was loaded.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "charchain.h"
#include "eventtexts.h"
#include "paramtexts.h"
#include "romtexts.h"
#include "statetexts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint8_t type = data[0];
  const uint16_t value = uint16_t(data[1] | data[2] << 8);
  const int lout = data[3];
  const QByteArray rest(reinterpret_cast<const char*>(data + 4), int(size - 4));

  LoadRomTextsFromData(rest, "fuzz");
  QString text;
  GetProtocolParamsString(type, value, text);
  GetEventString(value, type & 1, false, text);
  GetStateString(value, type & 1, false);

  const std::string input(rest.constData(), size_t(rest.size()));  // stops at a zero byte below
  std::vector<char> out(size_t(lout) + 1, 0);
  const int n = cp2utf(input.c_str(), out.data(), lout);
  if (n > lout) __builtin_trap();
  DevToUtf8(input.c_str(), out.data(), lout);
  return 0;
}
