// The worker's controllers: one CBcp per entry of "Devices_list", created, edited, renumbered
// and destroyed on the administrator's requests.
#include <QFileInfo>
#include <QSerialPortInfo>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

#include "ServerDefines.h"
#include "actionrecords.h"
#include "cbcp.h"
#include "filestogether.h"
#include "global_def.h"
#include "jsonframe.h"
#include "keyedlist.h"
#include "mainthread.h"
#include "qslog.h"
#include "qtutils.h"
#include "rtoregistry.h"
#include "serialnumber.h"
#include "serverconfig.h"
#include "threadpayload.h"

using JsonFrame::GetString;
using JsonFrame::Member;

namespace {

// These are the only keys an add, edit or delete request puts into a controller entry (EntryOf).
// ID_BCP and the Cnt counts never come from a request.
const char* const kEntryKeys[] = {"serial_number", "ip_address", "mask_ip",      "gate_ip",    "port",   "Connection_Type",
                                  "ComPortName",   "PortBoudRate", "time_sync",  "time_master", "tcp_udp"};

// Parses the member's text in base 10. Text that does not start with a number gives 0, and "12abc"
// gives 12.
long Number(const Json::Value& obj, const char* key) { return std::strtol(GetString(obj, key).c_str(), nullptr, 10); }

// The stored controller list as a vector of entries in key order.
std::vector<Json::Value> StoredEntries() {
  // Entries are copied, so editing the vector leaves mainConfig unchanged until StoreEntries or a
  // save replaces the list.
  std::vector<Json::Value> entries;
  JsonFrame::ForEachEntry(Member(mainConfig, "Devices_list"), [&](const Json::Value& entry) { entries.push_back(entry); });
  return entries;
}

// The controller list and the objects, both files or neither, also across a crash: objects
// must never name a controller that the list no longer has, nor the list keep a controller
// whose objects are gone.
Together SaveControllersWithObjects(const Json::Value& config, const RtoRegistry::Image& objects) {
  // Each pair is a file name inside DEF_ROOT_DIR and the bytes it must hold. The Together result
  // tells whether both were written, neither, or the write is pending.
  return WriteFilesTogether(DEF_ROOT_DIR, {{QFileInfo(ConfigPathName).fileName(), ConfigurationFileImage(config)},
                                           {QFileInfo(RtoConfigFilePath()).fileName(), objects.Bytes()}});
}

// An empty vector gives null, not an empty object, so a fleet with no controllers stores
// "Devices_list" as null.
Json::Value ListOf(const std::vector<Json::Value>& entries) {
  Json::Value list(Json::objectValue);
  for (const Json::Value& entry : entries) JsonFrame::AppendEntry(list, entry);
  return list.empty() ? Json::Value() : list;
}

// Changes the in-memory configuration only. Nothing reaches the disk until the configuration is
// saved.
void StoreEntries(const std::vector<Json::Value>& entries) { mainConfig["Devices_list"] = ListOf(entries); }

// The configuration with another controller list.
Json::Value ConfigWith(const std::vector<Json::Value>& entries) {
  // A copy, so that mainConfig changes only after the new configuration has been saved.
  Json::Value config = mainConfig;
  config["Devices_list"] = ListOf(entries);
  return config;
}

// The stored entry whose controller runs under that serial number (as the controller reads
// it, also from an entry stored before numbers were checked), -1 when none.
int IndexOfSerial(const std::vector<Json::Value>& entries, uint16_t serial) {
  // Stored numbers are cut to 16 bits before comparing, as the controller reads them. An entry
  // stored as "65537" therefore matches serial 1. The first match wins.
  for (size_t i = 0; i < entries.size(); ++i)
    if (static_cast<uint16_t>(Number(entries[i], "serial_number")) == serial) return static_cast<int>(i);
  return -1;
}

// The entry of a request: exactly the keys of a controller entry; one that is missing or
// not a text is null.
Json::Value EntryOf(const Json::Value& request) {
  // Keys the request lacks, or holds as non-strings, are set to null, so every entry has the same
  // keys. The caller writes serial_number again where an integer must be kept.
  Json::Value entry(Json::objectValue);
  for (const char* key : kEntryKeys) {
    const Json::Value& value = Member(request, key);
    entry[key] = value.isString() ? value : Json::Value();
  }
  return entry;
}

std::string Text(const QString& s) { return s.toStdString(); }

}  // namespace

// A linear search that returns the first controller with that serial, or nullptr.
CBcp* CMainThread::SearchBcp(long serial) const {
  for (CBcp* b : bcpList)
    if (b->SerialNumber() == serial) return b;
  return nullptr;
}

bool CMainThread::HasBcp(uint32_t serial) const { return SearchBcp(static_cast<long>(serial)) != nullptr; }

CBcp* CMainThread::SearchBcpById(long id) const {
  for (CBcp* b : bcpList)
    if (static_cast<long>(b->GetId()) == id) return b;
  return nullptr;
}

// The controller only leaves the list here. The caller now owns it and must stop and delete it.
CBcp* CMainThread::RemoveBcpFromListById(long id) {
  CBcp* b = SearchBcpById(id);
  if (b) bcpList.removeOne(b);
  return b;
}

// Returns the controller's EventsHandedOverTo value, or -1 when no controller has that id. It
// leaves the list first, so no other lookup finds it, and its thread is stopped before its queue
// is drained.
int CMainThread::DestroyBcp(long id) {
  CBcp* bcp = RemoveBcpFromListById(id);
  if (!bcp) return -1;
  bcp->StopThread();
  const int eventsHandedOverTo = bcp->EventsHandedOverTo();
  // Work still queued: actions are answered as failed; every record frees its payload.
  for (MSGQ* m : bcp->TakeAll()) {
    const std::unique_ptr<MSGQ> record(m);
    if (const auto cmd = TakeOwned<MES_DO_ACTION>(*record)) {
      Json::Value reply(Json::objectValue);
      reply["Signature"] = "ID_DO_ACTION_RESULT";
      reply["TAG_ID"] = std::to_string(cmd->cmdTag);
      reply["result"] = "Connection Error.";
      SendJsonValue(reply, cmd->idTcpClient);
    }
  }
  // The serial is read before the delete, since it is still needed for the log and TellReadingEnd.
  const long serial = bcp->SerialNumber();
  delete bcp;
  // Whoever asked for a reading of it waits for its end: it is not read.
  for (int n = mReadingsAsked.take(static_cast<unsigned>(id)); n > 0; --n) {
    LOG_WARN() << "Configuration of controller " << serial << " not read: the controller was removed or made anew";
    TellReadingEnd(serial, false);
  }
  return eventsHandedOverTo;
}

// Returns false when no controller has that serial or its thread is not running.
bool CMainThread::StopBcpThread(long serial) {
  CBcp* bcp = SearchBcp(serial);
  if (!bcp || !bcp->isRunning()) return false;
  bcp->StopThread();
  return true;
}

// Gives firmware and configuration versions as "major.minor cfgMajor.cfgMinor", such as "2.5 1.3".
// A serial with no controller gives empty text.
QString CMainThread::GetBcpVersion(long serial) const {
  const CBcp* b = SearchBcp(serial);
  if (!b) return QString();
  const CBcpVersion v = b->Version();
  char text[32];
  std::snprintf(text, sizeof text, "%d.%d %d.%d", v.major, v.minor, v.cfgMajor, v.cfgMinor);
  return QString::fromLatin1(text);
}

// The entry is handed to the running controller. ChangeBcpConfiguration later takes a pending edit
// back from a controller to apply it.
void CMainThread::MarkBcpForModify(const Json::Value& entry) {
  CBcp* b = SearchBcp(Number(entry, "serial_number"));
  if (!b) return;
  b->MarkForEdit(entry);
}

// The caller owns the new list and its statuses, which CreateBcp passes to the controller. Only
// detectors parented to this serial are listed, read under the registry lock. Their existence flag
// is copied only when keepNotExisting is set.
QList<TcoStatus*>* CMainThread::PolledDetectorsOf(long serial, bool keepNotExisting) {
  auto* polled = new QList<TcoStatus*>;
  CAutoLock lock(&Registry().mLock);
  for (int i = 0; i < Registry().Count(); ++i) {
    const RTO32& e = Registry().At(i);
    if (!e.IsDetector() || e.ParentHWID != static_cast<uint32_t>(serial)) continue;
    auto* status = new TcoStatus;
    status->m_State.m_TCOId.BCP = e.TcoBcp();
    status->m_State.m_TCOId.ID = e.TcoNumber();
    if (keepNotExisting) status->bNotExist = e.bNotExist != 0;
    polled->append(status);
  }
  return polled;
}

// The id a controller created now would get. AddModifyBcp stores it as ID_BCP before CreateBcp
// takes the same value and advances cntBcp.
unsigned CMainThread::NextBcpThreadId() const { return THREAD_ID_FIRST_BCP + cntBcp; }

namespace {

// The settings a new controller object starts with, from its entry and the registry.
CBcpSettings SettingsOf(const Json::Value& entry, long serial, bool protocolTrace) {
  // Polling is off only when Connection_Type is "Нет". Time sync and master need "yes" exactly.
  // Cnt counts that are absent read as 0.
  CBcpSettings settings;
  settings.requestEnable = GetString(entry, "Connection_Type") != "Нет";
  settings.timeSynch = GetString(entry, "time_sync") == "yes";
  settings.timeMaster = GetString(entry, "time_master") == "yes";
  settings.protocolTrace = protocolTrace;
  settings.zones = static_cast<int>(Number(entry, "CntZone"));
  settings.tcos = static_cast<int>(Number(entry, "CntTco"));
  settings.words = static_cast<int>(Number(entry, "CntDictionary"));
  // Every object parented to the serial is counted, detectors or not, and those marked as not
  // existing are counted apart.
  int objects = 0;
  {
    CAutoLock lock(&Registry().mLock);
    for (int i = 0; i < Registry().Count(); ++i) {
      if (Registry().At(i).ParentHWID != static_cast<uint32_t>(serial)) continue;
      ++objects;
      if (Registry().At(i).bNotExist) ++settings.notActualObjects;
    }
  }
  // A controller without objects (never read: new, added under a serial of its own, or its
  // objects lost with an unreadable object file) would have its events dropped as naming
  // none: they stay in it until its configuration has been read. One whose objects exist
  // (a restart, a renumber, an edit) is not held.
  settings.holdEvents = objects == 0;
  return settings;
}

}  // namespace

// The IP address is used only for LAN links. Any tcp_udp other than "tcp" means udp. In demo mode
// the controller is only listed: it is neither initialised nor started.
CBcp* CMainThread::CreateBcp(const Json::Value& entry, int eventsHandedOverTo) {
  const long serial = Number(entry, "serial_number");
  const std::string kind = GetString(entry, "Connection_Type");
  const std::string ip = kind == "LAN" ? GetString(entry, "ip_address") : std::string();
  const connection_type type = GetString(entry, "tcp_udp") == "tcp" ? tcp : udp;
  QList<TcoStatus*>* polled = PolledDetectorsOf(serial, true);
  // The id is taken before cntBcp is advanced, so ids follow creation order.
  const unsigned id = NextBcpThreadId();
  ++cntBcp;
  const CBcpSettings settings = SettingsOf(entry, serial, sLogBcpProtocolOnOff == "1");
  if (settings.holdEvents)
    LOG_WARN() << "Controller " << serial << " has no objects yet: its events stay in it until its configuration is read";
  auto* bcp = new CBcp(static_cast<uint16_t>(serial), ip.c_str(), GetString(entry, "mask_ip").c_str(),
                       GetString(entry, "gate_ip").c_str(), static_cast<int>(Number(entry, "port")), type, id, polled,
                       this, ControllerWiring(eventsHandedOverTo), settings);
  // A serial port is configured only for COM links whose port name is not "Нет".
  if (kind == "COM" && GetString(entry, "ComPortName") != "Нет")
    bcp->SetSerialPortConfiguration(QString::fromStdString(GetString(entry, "ComPortName")),
                                    static_cast<int>(Number(entry, "PortBoudRate")));
  if (!bFlagDemoMode) {
    bcp->InitBcp(QString::fromStdString(kind), bRefreshRto);
    // A TCP link is connected by the controller's own thread on first use, so only the
    // other kinds turn polling off when no transport could be set up.
    const bool tcpLink = kind == "LAN" && type == tcp;
    // No serial port, UDP socket or TCP socket after InitBcp means the link could not be set up,
    // so polling is turned off.
    if (!tcpLink && !bcp->SerialPort() && !bcp->UdpSocket() && !bcp->TcpSocket()) bcp->setRequestEnable(false);
  }
  bcpList.append(bcp);
  if (!bFlagDemoMode) {
    // The controller becomes the owner of its own thread's events, so its slots run there. It is
    // started only after it is in bcpList.
    bcp->moveToThread(bcp);
    bcp->StartThread();
  }
  return bcp;
}

// Entries that are not objects are skipped but kept. Every created controller's id is written back
// as ID_BCP, replacing what was stored.
void CMainThread::CreateConfiguredBcps() {
  std::vector<Json::Value> entries = StoredEntries();
  for (Json::Value& entry : entries) {
    if (!entry.isObject()) continue;
    CBcp* bcp = CreateBcp(entry);
    entry["ID_BCP"] = std::to_string(bcp->GetId());
  }
  if (!entries.empty()) StoreEntries(entries);  // in memory only until the next save
}

void CMainThread::ApplyBcpProtocolFlag() {
  for (CBcp* b : bcpList) b->SetProtocolTrace(sLogBcpProtocolOnOff == "1");
}

// Port names in the order Qt reports them, or null when none are found.
Json::Value CMainThread::GetSerialPortsList() {
  Json::Value ports(Json::objectValue);
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
    JsonFrame::AppendEntry(ports, info.portName().toStdString());
  return ports.empty() ? Json::Value() : ports;
}

namespace {
// A copy of the stored list, each object entry given a VERSION. A serial with no running
// controller gets an empty version.
Json::Value ListWithVersions(const std::function<QString(long serial)>& versionOf) {
  Json::Value list = Member(mainConfig, "Devices_list");
  if (!list.isObject()) return Json::Value();
  for (const std::string& key : list.getMemberNames()) {
    if (!list[key].isObject()) continue;
    list[key]["VERSION"] = versionOf(Number(list[key], "serial_number")).toStdString();
  }
  return list;
}
}  // namespace

// The ID_GET_BCP_LIST reply: the stored list with versions and the registry's save time,
// with the sums of the controllers' counts and the serial ports where asked for.
Json::Value CMainThread::BcpListReply(bool totals, bool ports) const {
  // The counts sum over the controllers running now, not over the stored entries.
  Json::Value reply(Json::objectValue);
  reply["Signature"] = "ID_GET_BCP_LIST";
  reply["Devices_list"] = ListWithVersions([this](long serial) { return GetBcpVersion(serial); });
  reply["RTOConfigDataSave"] = std::string(Registry().header.timeDataSave);
  if (totals) {
    int zones = 0, tcos = 0, dict = 0, notActual = 0;
    for (CBcp* b : bcpList) {
      zones += b->GetZonesCnt();
      tcos += b->GetTcoCnt();
      dict += b->GetDictCnt();
      notActual += b->NotActualObjects();
    }
    reply["CntZone"] = std::to_string(zones);
    reply["CntTco"] = std::to_string(tcos);
    reply["CntDictionary"] = std::to_string(dict);
    reply["CntNoActualRto"] = std::to_string(notActual);
  }
  if (ports) reply["ComPortList"] = GetSerialPortsList();
  return reply;
}

void CMainThread::SendBcpList(const Json::Value&, int id) {
  Json::Value reply = BcpListReply(true, true);
  SendJsonValue(reply, id);
}

// The serial is compared as text, so "07" does not find "7". ComPortList is "" when no entry
// matched or the entry has no port name.
void CMainThread::SendBcpConfig(const Json::Value& request, int id) {
  Json::Value reply(Json::objectValue);
  reply["Signature"] = "ID_GET_BCP_CONFIG";
  const std::string serial = GetString(request, "serial_number");
  for (const Json::Value& entry : StoredEntries()) {
    if (GetString(entry, "serial_number") != serial) continue;
    reply["BCP_CONFIG"] = entry;
    if (!GetString(entry, "ComPortName").empty()) reply["ComPortList"] = GetSerialPortsList();
    // Counts are added only when a controller runs under that serial.
    if (const CBcp* b = SearchBcp(Number(entry, "serial_number"))) {
      reply["CntZone"] = std::to_string(b->GetZonesCnt());
      reply["CntTco"] = std::to_string(b->GetTcoCnt());
      reply["CntDictionary"] = std::to_string(b->GetDictCnt());
      reply["CntNoActualRto"] = std::to_string(b->NotActualObjects());
    }
    reply["RTOConfigDataSave"] = std::string(Registry().header.timeDataSave);
    break;
  }
  if (!reply.isMember("ComPortList")) reply["ComPortList"] = "";
  SendJsonValue(reply, id);
}

// Unknown commands get no reply. get_bcp_config compares serials as JSON values, so the integer 7
// does not match the stored "7".
void CMainThread::BcpConfigurationProcess(const Json::Value& request, int id) {
  const std::string command = GetString(request, "command");
  if (command == "ID_GET_BCP_LIST") {
    Json::Value reply = BcpListReply(true, false);
    SendJsonValue(reply, id);
  } else if (command == "get_bcp_config") {
    Json::Value reply(Json::objectValue);
    reply["Signature"] = "get_bcp_config";
    reply["BCP_CONFIG"] = Json::Value();
    for (const Json::Value& entry : StoredEntries())
      if (Member(entry, "serial_number") == Member(request, "serial_number")) {
        reply["BCP_CONFIG"] = entry;
        break;
      }
    SendJsonValue(reply, id);
  } else if (command == "load_configuration") {
    ReloadAndSaveConfiguration(GetString(request, "serial_number"));
  } else if (command == "add" || command == "edit") {
    Json::Value entry = EntryOf(request);
    entry["serial_number"] = Member(request, "serial_number");  // a JSON integer is a serial number too
    AddModifyBcp(entry, id);
  } else if (command == "delete") {
    DeleteBcp(EntryOf(request), id);
  }
}

// A serial outside 1 to 65535 is refused, yet the list reply is still sent. An edited entry keeps
// its ID_BCP. A new one takes the id CreateBcp will give. Nothing changes unless the whole
// configuration is saved first.
void CMainThread::AddModifyBcp(const Json::Value& request, int id) {
  const std::optional<uint16_t> serial = SerialNumberOf(Member(request, "serial_number"));
  if (!serial) {
    LOG_WARN() << "Controller refused: its serial number is not a number from 1 to 65535";
  } else {
    Json::Value entry = request;
    // The number is stored as decimal text, so a request of 7 and one of "7" give the same entry.
    entry["serial_number"] = std::to_string(*serial);
    std::vector<Json::Value> entries = StoredEntries();
    const int index = IndexOfSerial(entries, *serial);
    if (index >= 0) {
      entry["ID_BCP"] = Member(entries[static_cast<size_t>(index)], "ID_BCP");
      entries[static_cast<size_t>(index)] = entry;
    } else {
      entry["ID_BCP"] = std::to_string(NextBcpThreadId());
      entries.push_back(entry);
    }
    // The controller changes only once the list that holds it is on the disk.
    if (!SaveConfiguration(ConfigWith(entries))) LOG_ERROR() << "Controller " << *serial << " not saved; nothing changed";
    else if (index >= 0) MarkBcpForModify(entry);
    else CreateBcp(entry);
  }
  Json::Value reply = BcpListReply(false, true);
  SendJsonValue(reply, id);
}

// The entry must match both serial and port as text, and only the first such entry is deleted. Its
// objects are removed with it, through a joint write of both files. A controller without objects
// needs only the configuration saved.
void CMainThread::DeleteBcp(const Json::Value& entry, int id) {
  std::vector<Json::Value> entries = StoredEntries();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (GetString(entries[i], "serial_number") != GetString(entry, "serial_number") ||
        GetString(entries[i], "port") != GetString(entry, "port"))
      continue;
    const long serial = Number(entries[i], "serial_number");
    const long thread = Number(entries[i], "ID_BCP");
    entries.erase(entries.begin() + static_cast<long>(i));
    const Json::Value config = ConfigWith(entries);
    RtoRegistry::Image objects = Registry().Copy();
    const size_t before = objects.entries.size();
    objects.entries.erase(std::remove_if(objects.entries.begin(), objects.entries.end(),
                                         [serial](const RTO32& e) { return e.ParentHWID == static_cast<uint32_t>(serial); }),
                          objects.entries.end());
    const bool removesObjects = objects.entries.size() != before;
    Together saved = Together::kUnchanged;
    if (!removesObjects) {
      saved = SaveConfiguration(config) ? Together::kWritten : Together::kUnchanged;
    } else {
      // The object image is given the time of the change before it is written.
      objects.Stamp(NowText("dd.MM.yyyy hh:mm:ss"));
      saved = SaveControllersWithObjects(config, objects);
    }
    if (saved == Together::kUnchanged) {
      LOG_ERROR() << "Controller " << serial << " not deleted: its files could not be written";
      break;
    }
    // kPending means the files are not yet both in place. The change is applied in memory all the
    // same.
    if (saved == Together::kPending) LOG_ERROR() << "Controller deletion not saved whole; the next start finishes it";
    // Memory changes only after the files: the controller is destroyed, then the configuration and
    // registry are replaced.
    DestroyBcp(thread);
    mainConfig = config;
    if (removesObjects) {
      CAutoLock lock(&Registry().mLock);
      Registry().Replace(std::move(objects));
    }
    break;
  }
  Json::Value reply = BcpListReply(false, false);
  SendJsonValue(reply, id);
}

// No reply is sent. Both numbers must lie in 1 to 65535, and the new one must be free in both the
// list and the fleet. Objects are renumbered even when no entry holds the old number.
void CMainThread::ChangeBcpNumber(const Json::Value& request, int) {
  const std::optional<uint16_t> oldNumber = SerialNumberOf(Member(request, "OLD_NUMBER"));
  const std::optional<uint16_t> newNumber = SerialNumberOf(Member(request, "NEW_NUMBER"));
  std::vector<Json::Value> entries = StoredEntries();
  if (!oldNumber || !newNumber) {
    LOG_WARN() << "Controller renumbering refused: a number is not a number from 1 to 65535";
    return;
  }
  if (IndexOfSerial(entries, *newNumber) >= 0 || SearchBcp(*newNumber)) {
    LOG_WARN() << "Controller renumbering refused: another controller has the number " << *newNumber;
    return;
  }
  const int index = IndexOfSerial(entries, *oldNumber);
  long oldThread = 0;
  if (index >= 0) {
    Json::Value& entry = entries[static_cast<size_t>(index)];
    oldThread = Number(entry, "ID_BCP");
    entry["serial_number"] = std::to_string(*newNumber);
    // The renumbered entry gets the id of the controller created for it below.
    entry["ID_BCP"] = std::to_string(NextBcpThreadId());
  }
  const Json::Value config = ConfigWith(entries);
  RtoRegistry::Image objects = Registry().Copy();
  for (RTO32& e : objects.entries) {
    if (e.ParentHWID == *oldNumber) e.ParentHWID = *newNumber;
    // A detector's own id carries the controller number too, so it is changed with the parent.
    if (e.IsDetector() && e.TcoBcp() == *oldNumber) e.SetTcoId(*newNumber, e.TcoNumber());
  }
  const Together saved = SaveControllersWithObjects(config, objects);
  if (saved == Together::kUnchanged) {
    LOG_ERROR() << "Controller " << *oldNumber << " not renumbered: its files could not be written";
    return;
  }
  if (saved == Together::kPending) LOG_ERROR() << "Controller renumbering not saved whole; the next start finishes it";
  // The old thread stops before its objects change number, so that every event it reads is
  // named under the number it was read with; what it posted meanwhile is logged through
  // the number the controller has now.
  StopBcpThread(*oldNumber);
  // Remembers old to new, so that events posted under the old number can be logged under the new
  // one.
  mRenumberedBcps[*oldNumber] = *newNumber;
  // The registry is renumbered first, so that the re-created controller polls its objects.
  {
    CAutoLock lock(&Registry().mLock);
    Registry().Replace(std::move(objects));
  }
  mainConfig = config;
  if (index >= 0) {
    // Events the old controller held are handed to the controller created under the new number.
    const int events = DestroyBcp(oldThread);
    CreateBcp(entries[static_cast<size_t>(index)], events);
  }
}

// Changes to serial, IP address, port, link kind, TCP/UDP on LAN, or COM port and baud rate
// re-create the controller. Polling, time sync and time master are set on the running one. For
// example, changing only time_sync re-creates nothing.
void CMainThread::ChangeBcpConfiguration(CBcp* bcp) {
  const Json::Value entry = bcp->TakePendingEdit();
  const std::string kind = GetString(entry, "Connection_Type");
  const std::string oldKind = Text(bcp->LinkKind());
  const bool tcpNow = bcp->Transport() == tcp;
  const bool recreate = Number(entry, "serial_number") != bcp->SerialNumber() ||
                        GetString(entry, "ip_address") != std::string(bcp->IpAddress()) ||
                        Number(entry, "port") != bcp->Port() ||
                        ((kind == "LAN") != (oldKind == "LAN")) || ((kind == "COM") != (oldKind == "COM")) ||
                        (kind == "LAN" && oldKind == "LAN" && (GetString(entry, "tcp_udp") == "tcp") != tcpNow) ||
                        (kind == "COM" && (GetString(entry, "ComPortName") != Text(bcp->SerialPortName()) ||
                                           Number(entry, "PortBoudRate") != bcp->BaudRate()));
  if (!recreate) {
    bcp->setRequestEnable(kind != "Нет");
    bcp->setTimeSynch(GetString(entry, "time_sync") == "yes");
    bcp->setTimeMaster(GetString(entry, "time_master") == "yes");
    return;
  }
  const int events = DestroyBcp(bcp->GetId());
  CBcp* created = CreateBcp(entry, events);
  // The re-created controller's new id is stored as ID_BCP, and the configuration is written to
  // disk.
  std::vector<Json::Value> entries = StoredEntries();
  for (Json::Value& stored : entries)
    if (Number(stored, "serial_number") == created->SerialNumber()) stored["ID_BCP"] = std::to_string(created->GetId());
  StoreEntries(entries);
  SaveConfigurationToFile();
}

void CMainThread::ReloadAndSaveConfiguration(const std::string& serialText) {
  // Empty text asks every controller to read its configuration. Text that does not parse gives 0,
  // which goes through the same lookup as any serial.
  const long serial = serialText.empty() ? -1 : std::strtol(serialText.c_str(), nullptr, 10);
  // A controller the fleet does not hold (deleted meanwhile) reads nothing: the console
  // still learns that the reading ended.
  if (serial != -1 && !SearchBcp(serial)) {
    ConfigurationLoaded(serial, false);
    return;
  }
  for (const CBcp* b : bcpList)
    if (serial == -1 || b->SerialNumber() == serial) ++mReadingsAsked[b->GetId()];
  auto m = std::make_unique<MSGQ>();
  m->msg = MES_RELOAD_CONFIG;
  PutMessageToBcp(serial, std::move(m));
}

// Lists each running controller's exchange and error counts and its link state. The list is null
// when the fleet is empty.
void CMainThread::SendBcpConnectionsStatus(const Json::Value&, int id) {
  Json::Value list(Json::objectValue);
  for (CBcp* b : bcpList) {
    Json::Value item(Json::objectValue);
    item["serial_number"] = std::to_string(b->SerialNumber());
    const CBcpExchanges exchanges = b->Exchanges();
    item["TRANSACTIONS"] = std::to_string(exchanges.requests);
    item["ERRORS"] = std::to_string(exchanges.errors);
    item["CONNECT"] = b->CheckConnected() ? "Есть" : "Нет";
    JsonFrame::AppendEntry(list, std::move(item));
  }
  Json::Value reply(Json::objectValue);
  reply["Signature"] = "ID_CONNECTION_STATUS";
  reply["CONNECTION_STATUS"] = list.empty() ? Json::Value() : list;
  SendJsonValue(reply, id);
}
