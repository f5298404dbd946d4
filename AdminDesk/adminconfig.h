#pragma once
// AdminConfig.dat: the one record that says where the server is.
#include <QString>
#include <cstdint>

#pragma pack(push, 1)
struct IP_CONFIG {
  char ipaddress[20];  // UTF-8, NUL-ended: at most 19 bytes of text
  int32_t port;
};
#pragma pack(pop)
static_assert(sizeof(IP_CONFIG) == 24, "AdminConfig.dat holds one 24-byte record");

constexpr int kMaxAddressBytes = 19;

QString AdminConfigPath(const QString& dir);
// Reads the file in `dir`; true when all 24 bytes were there. The address is cut at its
// first NUL and never read past its field.
bool CheckIpAddress(const QString& dir, IP_CONFIG& config);
// Puts the address and the port into `config` and writes the record atomically; false
// when the file could not be written (the record is still filled, the old file kept whole,
// `error` says why).
bool SaveIpAddressServer(const QString& dir, const QString& ip, int port, IP_CONFIG& config,
                         QString* error = nullptr);
QString AddressOf(const IP_CONFIG& config);

// An address that fits the record.
bool AddressFits(const QString& ip);
