#pragma once
// The object registry: one entry per zone and detector of every controller, held in
// memory and saved whole to RtoConfig.cfg (44-byte header, 363 bytes per entry).
#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "VarnelDefine.h"
#include "critsec.h"

#pragma pack(push, 1)
struct RTO32 {
  int32_t ID = 0;
  int32_t ParentZoneID = -1;      // zone object holding a detector; -1 for zones
  uint32_t ParentHWID = 0;        // controller serial number
  uint8_t HWObjectType = 0;       // 1 detector, 2 zone
  uint8_t HWObjectID[16] = {};    // detector: uint16 controller, uint16 number; zone: 4-byte object number
  uint8_t RTOType = 0;            // object type: 0..9 detector types, 32 zone
  char FriendlyName[64] = {};
  int32_t State = -1;
  uint8_t ReadyForRestore = 0;
  int32_t TypeState = 0;
  char FriendlyNameState[64] = {};
  uint8_t bNotExist = 0;
  RTOStateDataStruct32 pRtoState{};

  uint16_t TcoBcp() const { return static_cast<uint16_t>(HWObjectID[0] | HWObjectID[1] << 8); }
  uint16_t TcoNumber() const { return static_cast<uint16_t>(HWObjectID[2] | HWObjectID[3] << 8); }
  uint32_t ZoneNumber() const {
    return static_cast<uint32_t>(HWObjectID[0]) | static_cast<uint32_t>(HWObjectID[1]) << 8 |
           static_cast<uint32_t>(HWObjectID[2]) << 16 | static_cast<uint32_t>(HWObjectID[3]) << 24;
  }
  void SetTcoId(uint16_t bcp, uint16_t number);
  void SetZoneNumber(uint32_t number);
  std::string Name() const;
  void SetName(const std::string& utf8);  // cut to 63 bytes at a character boundary
  bool IsDetector() const { return RTOType <= 9; }
};
static_assert(sizeof(RTO32) == 363, "registry entries are 363 bytes");

struct RTO_CONFIG_LIST32 {
  char timeDataSave[32] = {};
  uint32_t nextRtoId = 1;
  int32_t cntRto = 0;
  int32_t tag = 0x1234567;
};
static_assert(sizeof(RTO_CONFIG_LIST32) == 44, "registry header is 44 bytes");
#pragma pack(pop)

constexpr int32_t kRtoConfigTag = 0x1234567;
constexpr uint8_t kHwDetector = 1;
constexpr uint8_t kHwZone = 2;

class RtoRegistry {
 public:
  RtoRegistry();

  // Reads RtoConfig.cfg; false (and an empty registry) when it is missing, carries a
  // wrong tag, or is shorter than its count says. State names are cleared.
  bool Load(const QString& path);
  bool Save(const QString& path);  // stamps nothing; writes atomically
  // Saves the registry stamped with `time` ("dd.MM.yyyy hh:mm:ss"); the stamp is taken in
  // memory only once the file holds it.
  bool SaveStamped(const QString& path, const QString& time);
  QByteArray Serialize() const;
  void Clear();

  // The registry's content apart from it: a change is made on a copy, written, and only
  // then taken over (Replace), so that the registry in memory is what its file holds.
  struct Image {
    RTO_CONFIG_LIST32 header;
    std::vector<RTO32> entries;
    QByteArray Bytes() const;  // the file image, with the count of `entries`
    bool Save(const QString& path) const;
    void Stamp(const QString& time);  // the save time "dd.MM.yyyy hh:mm:ss"
  };
  Image Copy() const { return {header, listRto}; }
  void Replace(Image image);  // the caller holds mLock

  int Count() const { return static_cast<int>(listRto.size()); }
  RTO32& At(int i) { return listRto[static_cast<size_t>(i)]; }
  const RTO32& At(int i) const { return listRto[static_cast<size_t>(i)]; }
  int IndexOfId(int32_t id) const;                                  // -1 when none
  int IndexOfDetector(uint16_t bcp, uint16_t number) const;         // first detector entry with that TCOID
  int IndexOfDetectorOf(uint32_t serial, uint16_t bcp, uint16_t number) const;  // that TCOID under controller `serial`
  int IndexOfZoneOf(uint32_t serial, uint32_t zoneNumber) const;    // zone of that controller
  void AddRto(const RTO32& entry);
  // Removes the entries for which `drop` is true, keeping the order of the others.
  template <typename F>
  void RemoveIf(F drop) {
    std::vector<RTO32> kept;
    kept.reserve(listRto.size());
    for (const RTO32& e : listRto)
      if (!drop(e)) kept.push_back(e);
    listRto.swap(kept);
    Reindex();
  }
  void Reindex();
  int32_t HighestId() const;
  // "<zone name> : <detector name>" when shorter than `length`, else the plain name.
  std::string NameWithZone(int index, size_t length = 100) const;

  RTO_CONFIG_LIST32 header;
  CCritSec mLock;  // held by the worker while it changes the registry, by controller threads while they search it

 private:
  void IndexHw(int i);
  std::vector<RTO32> listRto;
  QHash<int32_t, int> mById;
  QHash<quint64, int> mByHw;  // (serial, kind, number) of the first such entry
};

extern RtoRegistry* pRtoConfigList;
RtoRegistry& Registry();
QString RtoConfigFilePath();
