#include "hardwarenames.h"

// The maker's names of the device types are not part of the link; the controller is
// "БЦП" and every other type carries its number.
const char* const HWTNames[kHardwareTypeCount] = {
    "Нет", "БЦП", "СУ-02", "СУ-03", "СУ-04", "СУ-05", "СУ-06", "СУ-07",
    "СУ-08", "СУ-09", "СУ-10", "СУ-11", "СУ-12", "СУ-13", "СУ-14", "СУ-15",
    "СУ-16", "СУ-17", "СУ-18", "СУ-19", "СУ-20", "СУ-21", "СУ-22", "СУ-23",
    "СУ-24", "СУ-25", "СУ-26", "СУ-27", "СУ-28", "СУ-29", "СУ-30", "СУ-31",
    "СУ-32", "СУ-33", "СУ-34", "СУ-35", "СУ-36", "СУ-37", "СУ-38", "СУ-39",
    "СУ-40", "СУ-41", "СУ-42", "СУ-43", "СУ-44", "СУ-45", "СУ-46", "СУ-47",
    "СУ-48", "СУ-49", "СУ-50", "СУ-51", "СУ-52",
};

void GetHardwareTypeName(unsigned HWT, QString& str) {
  str = HWT < kHardwareTypeCount ? QString::fromUtf8(HWTNames[HWT]) : QString::asprintf("СУ тип [%u]", HWT);
}

QString GetHardwareStringName(unsigned HWT, unsigned serialNumber) {
  QString name;
  GetHardwareTypeName(HWT, name);
  return name + QString::asprintf(" N%u", serialNumber);
}

QString GetHardwareName(unsigned HWT, unsigned serialNumber) {
  QString name;
  GetHardwareTypeName(HWT, name);
  return name + QString::asprintf(" №%05u", serialNumber);
}

const char* GetRCustomStringName(unsigned /*pos*/) { return "Имя ????"; }
