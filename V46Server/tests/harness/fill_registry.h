#pragma once
// Fills the object registry with `objects` entries: zones of nine detectors each, of
// controller 101. Shared by the tests and benchmarks that need a large registry.
#include <string>

#include "rtoregistry.h"

inline void FillRegistry(int objects) {
  Registry().Clear();
  int id = 1;
  for (int z = 0; id <= objects; ++z) {
    RTO32 zone;
    zone.ID = id++;
    zone.ParentHWID = 101;
    zone.HWObjectType = kHwZone;
    zone.RTOType = 32;
    zone.SetZoneNumber(static_cast<uint32_t>(z + 1));
    zone.SetName("Зона " + std::to_string(z + 1));
    Registry().AddRto(zone);
    for (int d = 0; d < 9 && id <= objects; ++d) {
      RTO32 det;
      det.ID = id++;
      det.ParentZoneID = zone.ID;
      det.ParentHWID = 101;
      det.HWObjectType = kHwDetector;
      det.RTOType = 1;
      det.SetTcoId(101, static_cast<uint16_t>(id));
      det.SetName("Датчик " + std::to_string(d + 1));
      Registry().AddRto(det);
    }
  }
}
