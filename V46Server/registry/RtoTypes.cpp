/*
 * Maps an object type number to its keyword and its display name. Two arrays cover the detector
 * types 0..9, and a switch covers the types 10, 32 and 33.
 */
#include "RtoTypes.h"

#include "ServerTexts.h"

const char* const RtoTypeNames[kTcoTypeCount] = {
    "NOT", "ALARM", "PANIC", "FIRE", "TECHNO", "ED", "AP", "TERMINAL", "SLUICE", "ASPT",
};

const char* const TCOTypeNameDictionary[kTcoTypeCount] = {
    "Любое",         "Охранный ШС",   "Тревожный ШС", "Пожарный ШС", "Технологический ШС",
    "Исп. устройство", "Точка доступа", "Терминал",     "Тамбур шлюз", "АСПТ",
};

const char* GetNameRtoType(uint16_t type) {
  // The bound check keeps the index inside the ten array rows. Any other value outside the switch,
  // for example 11, gives null.
  if (type < kTcoTypeCount) return RtoTypeNames[type];
  switch (type) {
    case RTO_TYPE_VIDEO: return "VIDEO";
    case RTO_TYPE_ZONE: return "ZONE";
    case RTO_TYPE_AREA: return "AREA";
    default: return nullptr;
  }
}

const char* GetFriendlyNameRtoType(uint16_t type) {
  if (type < kTcoTypeCount) return TCOTypeNameDictionary[type];
  switch (type) {
    case RTO_TYPE_VIDEO: return sVideoStr;
    case RTO_TYPE_ZONE: return sZoneStr1;
    case RTO_TYPE_AREA: return sAreaStr;
    default: return nullptr;
  }
}
