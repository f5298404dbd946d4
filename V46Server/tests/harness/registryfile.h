#pragma once
// RtoConfig.cfg images for tests that start a server with a known object list, written by
// the registry's own writer.
#include <QByteArray>
#include <string>
#include <vector>

// `objects` objects shared out evenly among the `serials` (a divisor of `objects`): each
// controller's first object is its zone number 1, the others detectors 1, 2, ... of it;
// ids from 1 in that order.
QByteArray MakeRegistryFile(const std::vector<int>& serials, int objects);

struct RegistryObject {
  int id;
  int type;  // 0..9 a detector, 32 a zone
  std::string name;
  int parentSerial;
};

// The objects in their order, without zone links; the i-th (from 0) carries the number
// i + 1 (of its zone, or of its detector's controller).
QByteArray MakeRegistryFile(const std::vector<RegistryObject>& objects);
// n objects with ids 1..n: intrusion detectors and zones in turn.
std::vector<RegistryObject> SampleRegistry(int n);
