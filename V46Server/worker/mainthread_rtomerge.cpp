// The merge of a controller's configuration into the object registry, the removal of
// not-existing objects, and the saving of both after a change.
#include <QHash>
#include <cstdlib>

#include "RtoTypes.h"
#include "cbcp.h"
#include "global_def.h"
#include "idsfile.h"
#include "jsonframe.h"
#include "mainthread.h"
#include "qslog.h"
#include "qtutils.h"
#include "rtoregistry.h"
#include "serverconfig.h"

namespace {

constexpr uint8_t kZoneRtoType = 32;
constexpr const char* kTimeFormat = "dd.MM.yyyy hh:mm:ss";
constexpr const char* kUnknownTypeWord = "ТСО";

quint64 ZoneKey(uint32_t number) { return number; }

quint64 TcoKey(uint16_t bcp, uint16_t number, uint8_t type) {
  return static_cast<quint64>(type) << 32 | static_cast<quint64>(bcp) << 16 | number;
}

// The name by the view mode the controller stores with the object: 0 word and number,
// 1 number and word, 2 the word, 3 the number.
std::string ComposeName(const QString& word, const RObjectNumber& number, unsigned viewMode) {
  char text[16];
  const QString num = QString::fromLatin1(number.RONToString(text, sizeof text));
  switch (viewMode & 3u) {
    case 0: return (word + ' ' + num).toStdString();
    case 1: return (num + ' ' + word).toStdString();
    case 2: return word.toStdString();
    default: return num.toStdString();
  }
}

RTO32 NewEntry(uint16_t serial, uint8_t kind, uint8_t type, const std::string& name) {
  RTO32 e;
  e.ID = static_cast<int32_t>(GetNewRtoId());
  e.ParentHWID = serial;
  e.HWObjectType = kind;
  e.RTOType = type;
  e.SetName(name);
  e.State = 0;
  e.bNotExist = 0;
  return e;
}

void ForEachDevice(Json::Value& list, const std::function<void(Json::Value&)>& f) {
  if (!list.isArray() && !list.isObject()) return;
  for (Json::Value& entry : list)
    if (entry.isObject()) f(entry);
}

Json::Value LoadingReply(const char* signature, const CBcp* bcp) {
  Json::Value v(Json::objectValue);
  v["Signature"] = signature;
  v["CntZone"] = std::to_string(bcp ? bcp->GetZonesCnt() : 0);
  v["CntTco"] = std::to_string(bcp ? bcp->GetTcoCnt() : 0);
  v["CntDictionary"] = std::to_string(bcp ? bcp->GetDictCnt() : 0);
  v["CntNoActualRto"] = "0";
  return v;
}

}  // namespace

void CMainThread::CreateFrienlyNameZone(const CBcp* bcp, std::string& name, const ZoneConfig* zone) {
  QString word;
  bcp->get_WordByID(zone->zone.StringNamePointer, word);
  name = ComposeName(word, zone->zone.Name, zone->zone.ViewMode);
}

void CMainThread::CreateFrienlyNameTco(const CBcp* bcp, std::string& name, const TcoConfig* tco) {
  const TCO& t = tco->mTco;
  QString word;
  if (t.StringNamePointer != 0) bcp->get_WordByID(t.StringNamePointer, word);
  else word = QString::fromUtf8(t.Type < kTcoTypeCount ? TCOTypeNameDictionary[t.Type] : kUnknownTypeWord);
  name = ComposeName(word, t.Name, t.Flags.ViewMode);
}

bool CMainThread::SaveRtoConfig(uint16_t serial) {
  CBcp* bcp = SearchBcp(serial);
  if (!bcp) {
    LOG_WARN() << "Configuration of unknown controller " << serial << " not merged";
    return false;
  }
  RtoRegistry& reg = Registry();
  const RtoRegistry::Image before = reg.Copy();  // taken back when the merge cannot be saved
  {
    IdWriteBatch ids;  // IDs.dat once for the whole merge, before the registry is saved
    CAutoLock lock(&reg.mLock);
    // The controller's entries by what the merge looks them up by, built once.
    QHash<quint64, int> zones, tcos;
    for (int i = 0; i < reg.Count(); ++i) {
      RTO32& e = reg.At(i);
      if (e.ParentHWID != serial) continue;
      e.bNotExist = 1;
      if (e.HWObjectType == kHwZone && e.RTOType == kZoneRtoType) {
        if (!zones.contains(ZoneKey(e.ZoneNumber()))) zones.insert(ZoneKey(e.ZoneNumber()), i);
      } else if (e.HWObjectType == kHwDetector) {
        const quint64 key = TcoKey(e.TcoBcp(), e.TcoNumber(), e.RTOType);
        if (!tcos.contains(key)) tcos.insert(key, i);
      }
    }
    bcp->cntNoActualRto = 0;
    for (const ZoneConfig* zone : bcp->mZoneCfgList) {
      std::string name;
      CreateFrienlyNameZone(bcp, name, zone);
      const uint32_t number = static_cast<uint32_t>(static_cast<long>(zone->zone.Name));
      int index = zones.value(ZoneKey(number), -1);
      if (index >= 0) {
        reg.At(index).bNotExist = 0;
        reg.At(index).SetName(name);
      } else {
        RTO32 e = NewEntry(serial, kHwZone, kZoneRtoType, name);
        e.SetZoneNumber(number);
        reg.AddRto(e);
        index = reg.Count() - 1;
        zones.insert(ZoneKey(number), index);
      }
      const int32_t zoneId = reg.At(index).ID;
      for (const TcoConfig* tco : zone->TcoCfgList) {
        const TCO& t = tco->mTco;
        CreateFrienlyNameTco(bcp, name, tco);
        const quint64 key = TcoKey(t.ID.BCP, t.ID.ID, t.Type);
        const int found = tcos.value(key, -1);
        if (found >= 0) {
          RTO32& e = reg.At(found);
          e.bNotExist = 0;
          e.SetName(name);
          e.ParentZoneID = zoneId;
        } else {
          RTO32 e = NewEntry(serial, kHwDetector, t.Type, name);
          e.SetTcoId(t.ID.BCP, t.ID.ID);
          e.ParentZoneID = zoneId;
          reg.AddRto(e);
          tcos.insert(key, reg.Count() - 1);
        }
      }
    }
    // Entries of controllers that are gone, then the count of this one's missing objects.
    QHash<uint32_t, bool> known;
    for (int i = 0; i < reg.Count(); ++i) {
      RTO32& e = reg.At(i);
      const uint32_t parent = e.ParentHWID;  // by value: the field is packed
      auto it = known.find(parent);
      if (it == known.end()) it = known.insert(parent, SearchBcp(parent) != nullptr);
      if (!it.value()) e.bNotExist = 1;
      if (e.ParentHWID == serial && e.bNotExist) {
        ++bcp->cntNoActualRto;
        e.pRtoState.ID = 0;
      }
    }
    reg.Reindex();  // existence changed: lookups prefer the entries that exist
    bcp->RecalctItems();
  }
  if (!UpdateConfigurationToFiles(serial)) {
    LOG_ERROR() << "Configuration of controller " << serial << " not merged: RtoConfig.cfg could not be written";
    TakeBackRegistry(before, bcp);
    return false;
  }
  return true;
}

void CMainThread::TakeBackRegistry(const RtoRegistry::Image& before, CBcp* bcp) {
  CAutoLock lock(&Registry().mLock);
  Registry().Replace(before);
  if (!bcp) return;
  int notExisting = 0;
  for (int i = 0; i < Registry().Count(); ++i)
    if (Registry().At(i).ParentHWID == bcp->m_SerialNumber && Registry().At(i).bNotExist) ++notExisting;
  bcp->cntNoActualRto = notExisting;
  bcp->RecalctItems();
}

void CMainThread::ClearNotActualRtoForBcp(const Json::Value& request, int id) {
  const long serial = std::strtol(JsonFrame::GetString(request, "serial_number").c_str(), nullptr, 10);
  RtoRegistry& reg = Registry();
  const RtoRegistry::Image before = reg.Copy();
  int missing = 0;
  for (int i = 0; i < reg.Count(); ++i)
    if (reg.At(i).ParentHWID == static_cast<uint32_t>(serial) && reg.At(i).bNotExist) ++missing;
  if (missing > 0) {
    CAutoLock lock(&reg.mLock);
    reg.RemoveIf([serial](const RTO32& e) { return e.ParentHWID == static_cast<uint32_t>(serial) && e.bNotExist; });
  }
  CBcp* bcp = SearchBcp(serial);
  if (bcp) {
    bcp->cntNoActualRto = 0;
    bcp->RecalctItems();
  }
  // A number no controller can have updates no controller entry (it would name another
  // controller once cut to 16 bits); the replies still come, with zero counts.
  bool saved = true;
  if (serial >= 0 && serial <= 0xFFFF) saved = UpdateConfigurationToFiles(static_cast<uint16_t>(serial));
  else if (missing > 0) saved = reg.Save(RtoConfigFilePath());
  // What could not be saved stays, and the replies count it.
  if (!saved) {
    LOG_ERROR() << "Objects of controller " << serial << " not removed: RtoConfig.cfg could not be written";
    TakeBackRegistry(before, bcp);
  }
  Json::Value progress = LoadingReply("ID_PORCESS_CONFIG_LOADING", bcp);
  if (!saved) progress["CntNoActualRto"] = std::to_string(missing);
  SendJsonValue(progress, id);
  Json::Value end = progress;
  end["Signature"] = "ID_PORCESS_CONFIG_LOADING_END";
  end["RTOConfigDataSave"] = saved ? NowText(kTimeFormat).toStdString() : std::string(reg.header.timeDataSave);
  SendJsonValue(end, id);
}

bool CMainThread::UpdateConfigurationToFiles(uint16_t serial) {
  const QString now = NowText(kTimeFormat);
  if (!Registry().SaveStamped(RtoConfigFilePath(), now)) return false;
  const CBcp* bcp = SearchBcp(serial);
  const std::string serialText = std::to_string(serial);
  Json::Value config = mainConfig;
  bool changed = false;
  ForEachDevice(config["Devices_list"], [&](Json::Value& entry) {
    if (JsonFrame::GetString(entry, "serial_number") != serialText) return;
    if (bcp) {
      entry["CntZone"] = std::to_string(bcp->GetZonesCnt());
      entry["CntTco"] = std::to_string(bcp->GetTcoCnt());
      entry["CntDictionary"] = std::to_string(bcp->GetDictCnt());
    }
    entry["RTOConfigDataSave"] = now.toStdString();
    changed = true;
  });
  // The counts are the registry's, shown by the console: without them the registry stands.
  if (changed && !SaveConfiguration(config)) LOG_ERROR() << "Counts of controller " << serial << " not saved";
  return true;
}
