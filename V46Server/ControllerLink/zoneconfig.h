#pragma once
// The configuration of a controller as read from it: its zones, each with its TCOs, and
// its user words.
#include <QList>
#include <cstring>

#include "namewords.h"
#include "tarskconfig.h"

struct TcoConfig {
  TCO mTco{};
  TCOIntegralState m_State{};  // zeroed; the reading does not fill it
  TcoConfig() = default;
  explicit TcoConfig(const TCO& tco) : mTco(tco) {}
};

struct ZoneConfig {
  RZone zone;
  QList<TcoConfig*> TcoCfgList;  // owned
  ZoneConfig() = default;
  explicit ZoneConfig(const RZone& z) : zone(z) {}
  ~ZoneConfig() { qDeleteAll(TcoCfgList); }
  ZoneConfig(const ZoneConfig&) = delete;
  ZoneConfig& operator=(const ZoneConfig&) = delete;
};

// One user word in UTF-8, zero-terminated.
struct DictionaryRecord {
  char Rec[kUserWordBytes] = {};
};

constexpr int kUserWordCount = 128;  // user word ids 128..255

// Frees the zones of a zone list when its owner goes.
struct ZoneCfgListOwner {
  QList<ZoneConfig*>& list;
  explicit ZoneCfgListOwner(QList<ZoneConfig*>& l) : list(l) {}
  ~ZoneCfgListOwner() {
    qDeleteAll(list);
    list.clear();
  }
  ZoneCfgListOwner(const ZoneCfgListOwner&) = delete;
  ZoneCfgListOwner& operator=(const ZoneCfgListOwner&) = delete;
};
