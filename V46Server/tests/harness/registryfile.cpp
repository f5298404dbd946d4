/*
 * Builds registry images in memory with RtoRegistry::Image and returns their bytes. One form
 * spreads numbered zones and detectors over controllers, and the other writes the given objects as
 * they are.
 */
#include "registryfile.h"

#include <cstdint>

#include "rtoregistry.h"

QByteArray MakeRegistryFile(const std::vector<int>& serials, int objects) {
  RtoRegistry::Image image;
  image.Stamp("01.01.2026 00:00:00");
  // Integer division, for example serials {101, 102} with 10 objects gives 5 each: objects 0..4
  // belong to 101 and 5..9 to 102.
  const int perController = objects / static_cast<int>(serials.size());
  for (int i = 0; i < objects; ++i) {
    const int serial = serials[static_cast<size_t>(i / perController)];
    const bool zone = i % perController == 0;
    RTO32 e;
    e.ID = i + 1;
    // A detector points at its controller's zone, whose id is the first id of the group; with 5
    // per controller, object 7 gets 7 - 2 + 1 = 6.
    e.ParentZoneID = zone ? -1 : i - i % perController + 1;
    e.ParentHWID = static_cast<uint32_t>(serial);
    e.HWObjectType = zone ? kHwZone : kHwDetector;
    if (zone) e.SetZoneNumber(1);
    else e.SetTcoId(static_cast<uint16_t>(serial), static_cast<uint16_t>(i % perController));
    e.RTOType = zone ? 32 : 1;
    e.SetName("Объект " + std::to_string(i));
    e.State = 0;
    image.entries.push_back(e);
  }
  return image.Bytes();
}

QByteArray MakeRegistryFile(const std::vector<RegistryObject>& objects) {
  RtoRegistry::Image image;
  // One past the object count, which is the next free id when the ids run 1..n, as SampleRegistry
  // gives them.
  image.header.nextRtoId = static_cast<uint32_t>(objects.size()) + 1;
  for (size_t i = 0; i < objects.size(); ++i) {
    const RegistryObject& o = objects[i];
    // Types 0 to 9 are written as detectors, and every other type as a zone.
    const bool detector = o.type <= 9;
    RTO32 e;
    e.ID = o.id;
    e.ParentHWID = static_cast<uint32_t>(o.parentSerial);
    e.HWObjectType = detector ? kHwDetector : kHwZone;
    e.SetZoneNumber(static_cast<uint16_t>(i + 1));  // two bytes: the zone's number, or the detector's controller
    e.RTOType = static_cast<uint8_t>(o.type);
    e.SetName(o.name);
    image.entries.push_back(e);
  }
  return image.Bytes();
}

std::vector<RegistryObject> SampleRegistry(int n) {
  std::vector<RegistryObject> objects;
  for (int i = 1; i <= n; ++i)
    objects.push_back({i, i % 2 ? 1 : 32, (i % 2 ? "ШС " : "Зона ") + std::to_string(i), 5001});
  return objects;
}
