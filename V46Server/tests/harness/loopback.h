#pragma once
// Raw loopback sockets for load drivers: no event loop, so many clients can be polled
// from one thread. Also the few MQTT packets the comparisons with mosquitto need.
#include <cstdint>
#include <functional>
#include <string>

// A TCP connection to 127.0.0.1:port with Nagle off, or -1; `receiveBuffer` bytes of
// receive buffer from the start when not 0.
int ConnectLoopback(uint16_t port, int receiveBuffer = 0);
// Hands each complete frame of the client protocol at the start of `in` (without its end
// mark) to `take` and removes it; an incomplete frame stays.
void TakeFrames(std::string& in, const std::function<void(const std::string&)>& take);
// Writes all of `s` (blocking); stops at the first error.
void WriteAll(int fd, const std::string& s);
// MQTT 3.1.1 CONNECT with a clean session and the given client id.
std::string MqttConnect(const std::string& clientId);
