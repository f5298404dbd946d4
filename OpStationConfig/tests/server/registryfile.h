#pragma once
// Writes the server's object file RtoConfig.cfg from its byte layout (a 44-byte header,
// then 363 bytes per object), so that a server in normal mode serves a known object list.
#include <QByteArray>
#include <string>
#include <vector>

struct RegistryObject {
  int id;
  int type;  // 0..9 a detector, 32 a zone
  std::string name;
  int parentSerial;
};

QByteArray MakeRegistryFile(const std::vector<RegistryObject>& objects);
// n objects with ids 1..n: intrusion detectors and zones in turn.
std::vector<RegistryObject> SampleRegistry(int n);
