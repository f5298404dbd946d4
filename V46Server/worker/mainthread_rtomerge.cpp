// The merge of a controller's configuration into the object registry, the removal of
// not-existing objects, and the saving of both after a change.
#include <cstdlib>

#include "cbcp.h"
#include "global_def.h"
#include "idsfile.h"
#include "jsonframe.h"
#include "mainthread.h"
#include "qslog.h"
#include "qtutils.h"
#include "registrymerge.h"
#include "rtoregistry.h"
#include "serverconfig.h"

namespace {

constexpr const char* kTimeFormat = "dd.MM.yyyy hh:mm:ss";

QString NumberText(const RObjectNumber& number) {
  char text[16];
  return QString::fromLatin1(number.RONToString(text, sizeof text));
}

// The controller's zones and detectors as the registry merges them, names composed: a copy
// made under the controller's lock, so that the merge and the files wait for nothing of its
// thread.
std::vector<MergedZone> ZonesToMerge(CBcp* bcp) {
  CAutoLock lock(bcp->GetLock());
  std::vector<MergedZone> zones;
  zones.reserve(static_cast<size_t>(bcp->ZoneCfgList().size()));
  for (const ZoneConfig* zone : bcp->ZoneCfgList()) {
    MergedZone z;
    z.number = static_cast<uint32_t>(static_cast<long>(zone->zone.Name));
    CMainThread::CreateFrienlyNameZone(bcp, z.name, zone);
    for (const TcoConfig* tco : zone->TcoCfgList) {
      MergedDetector d;
      d.bcp = tco->mTco.ID.BCP;
      d.number = tco->mTco.ID.ID;
      d.type = tco->mTco.Type;
      CMainThread::CreateFrienlyNameTco(bcp, d.name, tco);
      z.detectors.push_back(std::move(d));
    }
    zones.push_back(std::move(z));
  }
  return zones;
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
  name = ComposeFriendlyName(word, NumberText(zone->zone.Name), zone->zone.ViewMode);
}

void CMainThread::CreateFrienlyNameTco(const CBcp* bcp, std::string& name, const TcoConfig* tco) {
  const TCO& t = tco->mTco;
  QString word;
  if (t.StringNamePointer != 0) bcp->get_WordByID(t.StringNamePointer, word);
  else word = DetectorTypeWord(t.Type);
  name = ComposeFriendlyName(word, NumberText(t.Name), t.Flags.ViewMode);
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
    const std::vector<MergedZone> zones = ZonesToMerge(bcp);
    const MergeContext context{GetNewRtoId, [this](uint32_t parent) { return SearchBcp(parent) != nullptr; }};
    CAutoLock lock(&reg.mLock);
    bcp->SetNotActualObjects(MergeControllerConfiguration(reg, serial, zones, context));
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
    if (Registry().At(i).ParentHWID == bcp->SerialNumber() && Registry().At(i).bNotExist) ++notExisting;
  bcp->SetNotActualObjects(notExisting);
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
    bcp->SetNotActualObjects(0);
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
