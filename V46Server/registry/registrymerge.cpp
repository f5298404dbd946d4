/*
 * Merges one controller's configuration into the registry in three passes. First, every entry of
 * the controller is marked not existing and indexed by zone number, or by detector type,
 * controller serial and number. Then each configured zone and detector revives its found entry or
 * appends a new one. Last, entries of vanished controllers are marked, and this controller's
 * leftovers are counted and set to state 0. Revived entries keep their ids; new ones get theirs
 * from the context.
 */
#include "registrymerge.h"

#include <QHash>

#include "RtoTypes.h"

namespace {

constexpr const char* kUnknownTypeWord = "ТСО";

quint64 ZoneKey(uint32_t number) { return number; }

quint64 TcoKey(uint16_t bcp, uint16_t number, uint8_t type) {
  // The fields do not overlap: type 1, bcp 5 and number 3 give 0x100050003. Zone keys live in a
  // hash of their own, so they cannot clash with these.
  return static_cast<quint64>(type) << 32 | static_cast<quint64>(bcp) << 16 | number;
}

RTO32 NewEntry(const MergeContext& context, uint16_t serial, uint8_t kind, uint8_t type, const std::string& name) {
  RTO32 e;
  e.ID = static_cast<int32_t>(context.newId());
  e.ParentHWID = serial;
  e.HWObjectType = kind;
  e.RTOType = type;
  e.SetName(name);
  e.State = 0;
  e.bNotExist = 0;
  return e;
}

// The controller's entries by what the merge looks them up by (the first of each), all
// marked not existing until the configuration names them.
struct Lookup {
  QHash<quint64, int> zones, tcos;
};

Lookup MarkControllerEntries(RtoRegistry& reg, uint16_t serial) {
  Lookup found;
  for (int i = 0; i < reg.Count(); ++i) {
    RTO32& e = reg.At(i);
    if (e.ParentHWID != serial) continue;
    e.bNotExist = 1;
    // Only the first entry per key is indexed. A later duplicate is never revived, so it stays
    // marked not existing through this merge.
    if (e.HWObjectType == kHwZone && e.RTOType == kZoneRtoType) {
      if (!found.zones.contains(ZoneKey(e.ZoneNumber()))) found.zones.insert(ZoneKey(e.ZoneNumber()), i);
    } else if (e.HWObjectType == kHwDetector) {
      const quint64 key = TcoKey(e.TcoBcp(), e.TcoNumber(), e.RTOType);
      if (!found.tcos.contains(key)) found.tcos.insert(key, i);
    }
  }
  return found;
}

// The zone's entry, found again or new; returns its index.
int MergeZone(RtoRegistry& reg, uint16_t serial, const MergedZone& zone, Lookup& found, const MergeContext& context) {
  int index = found.zones.value(ZoneKey(zone.number), -1);
  if (index >= 0) {
    reg.At(index).bNotExist = 0;
    reg.At(index).SetName(zone.name);
    return index;
  }
  RTO32 e = NewEntry(context, serial, kHwZone, kZoneRtoType, zone.name);
  e.SetZoneNumber(zone.number);
  reg.AddRto(e);
  index = reg.Count() - 1;
  // Adding the new zone to the lookup makes a repeated zone number in the same configuration
  // rename this entry instead of adding a second one.
  found.zones.insert(ZoneKey(zone.number), index);
  return index;
}

void MergeDetector(RtoRegistry& reg, uint16_t serial, const MergedDetector& tco, int32_t zoneId, Lookup& found,
                   const MergeContext& context) {
  const quint64 key = TcoKey(tco.bcp, tco.number, tco.type);
  const int index = found.tcos.value(key, -1);
  if (index >= 0) {
    RTO32& e = reg.At(index);
    e.bNotExist = 0;
    e.SetName(tco.name);
    // The parent zone is set again for a found detector, so a detector moved to another zone
    // follows it. zoneId is the zone entry's ID, not its index.
    e.ParentZoneID = zoneId;
    return;
  }
  RTO32 e = NewEntry(context, serial, kHwDetector, tco.type, tco.name);
  e.SetTcoId(tco.bcp, tco.number);
  e.ParentZoneID = zoneId;
  reg.AddRto(e);
  found.tcos.insert(key, reg.Count() - 1);
}

// Entries of controllers that are gone are not existing; those of this controller are
// counted, and their state is "unknown".
int MarkGoneAndCount(RtoRegistry& reg, uint16_t serial, const MergeContext& context) {
  int notExisting = 0;
  QHash<uint32_t, bool> known;
  for (int i = 0; i < reg.Count(); ++i) {
    RTO32& e = reg.At(i);
    const uint32_t parent = e.ParentHWID;  // by value: the field is packed
    auto it = known.find(parent);
    // controllerExists is asked once per distinct parent serial, and the answer is cached for the
    // rest of the walk.
    if (it == known.end()) it = known.insert(parent, context.controllerExists(parent));
    if (!it.value()) e.bNotExist = 1;
    if (e.ParentHWID == serial && e.bNotExist) {
      ++notExisting;
      // State id 0 is the common "unknown" state.
      e.pRtoState.ID = 0;
    }
  }
  return notExisting;
}

}  // namespace

std::string ComposeFriendlyName(const QString& word, const QString& number, unsigned viewMode) {
  // Only the low two bits count: view mode 6 gives 2, the word alone.
  switch (viewMode & 3u) {
    case 0: return (word + ' ' + number).toStdString();
    case 1: return (number + ' ' + word).toStdString();
    case 2: return word.toStdString();
    default: return number.toStdString();
  }
}

QString DetectorTypeWord(uint8_t type) {
  return QString::fromUtf8(type < kTcoTypeCount ? TCOTypeNameDictionary[type] : kUnknownTypeWord);
}

int MergeControllerConfiguration(RtoRegistry& reg, uint16_t serial, const std::vector<MergedZone>& zones,
                                 const MergeContext& context) {
  Lookup found = MarkControllerEntries(reg, serial);
  for (const MergedZone& zone : zones) {
    const int32_t zoneId = reg.At(MergeZone(reg, serial, zone, found, context)).ID;
    for (const MergedDetector& tco : zone.detectors) MergeDetector(reg, serial, tco, zoneId, found, context);
  }
  const int notExisting = MarkGoneAndCount(reg, serial, context);
  reg.Reindex();  // existence changed: lookups prefer the entries that exist
  return notExisting;
}
