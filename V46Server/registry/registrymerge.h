#pragma once
// The merge of one controller's configuration into the object registry. The controller's
// zones and detectors are matched to entries by the controller's own numbering, so an object
// keeps its id while it stays in the controller; what is gone stays as not existing.
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rtoregistry.h"

constexpr uint8_t kZoneRtoType = 32;

// An object's name by the view mode the controller stores with it (two bits): 0 the word, a
// blank and the number; 1 the number, a blank and the word; 2 the word; 3 the number.
std::string ComposeFriendlyName(const QString& word, const QString& number, unsigned viewMode);
// The word of a detector that names none of its own: its type's display name.
QString DetectorTypeWord(uint8_t type);

struct MergedDetector {
  uint16_t bcp = 0;     // its TCOID: the controller's serial and the detector number
  uint16_t number = 0;
  uint8_t type = 0;     // the object type, 0..9
  std::string name;
};

struct MergedZone {
  uint32_t number = 0;  // the four bytes of the zone's object number as one number
  std::string name;
  std::vector<MergedDetector> detectors;  // in the controller's order
};

// What the merge needs besides the configuration: object ids for new entries, and whether
// a serial number names a controller of the fleet.
struct MergeContext {
  std::function<uint32_t()> newId;
  std::function<bool(uint32_t)> controllerExists;
};

// Merges the zones of controller `serial` (in the controller's order) into `reg`; the
// caller holds `reg.mLock`. Entries of controllers that are gone are marked not existing
// too. Returns how many entries of this controller are not in its configuration.
int MergeControllerConfiguration(RtoRegistry& reg, uint16_t serial, const std::vector<MergedZone>& zones,
                                 const MergeContext& context);
