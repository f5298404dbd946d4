#pragma once
// Raw loopback sockets for load drivers: no event loop, so many clients can be polled
// from one thread. Also the few MQTT packets the comparisons with mosquitto need.
#include <cstdint>
#include <string>

// A TCP connection to 127.0.0.1:port with Nagle off, or -1.
int ConnectLoopback(uint16_t port);
// Writes all of `s` (blocking); stops at the first error.
void WriteAll(int fd, const std::string& s);
// MQTT 3.1.1 CONNECT with a clean session and the given client id.
std::string MqttConnect(const std::string& clientId);
