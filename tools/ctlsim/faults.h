#pragma once
// Fault switches of the simulator: how the next replies are spoilt.
namespace ctlsim {

struct Faults {                 // each applies to the next `count` replies (-1: every reply until cleared)
  int count = -1;
  bool drop = false;            // no reply at all
  int delayMs = 0;              // reply after this delay
  bool split = false;           // reply written in two pieces ~20 ms apart (serial/TCP; UDP: two datagrams)
  bool garbage = false;         // noise bytes before the frame's start sequence
  bool wrongCrc = false, wrongSerial = false, wrongEcho = false, truncate = false;
  bool staleLate = false;       // the reply arrives after the next request was sent (answers the previous one)
  bool tcpClose = false;        // close the TCP connection instead of replying
  // Additions beyond the agreed set:
  int splitGapMs = 20;          // gap between the two pieces of a split reply
  bool trailing = false;        // noise bytes after the frame
  bool otherPort = false;       // UDP: the reply comes from another port of the same address
  int percent = 100;            // share of the replies spoilt; the others go out clean (and do not count)
  int command = 0;              // only replies to this command byte are spoilt (and count); 0: every command
  int returnCode = 0;           // the request is refused with this return code (no payload) and not acted on
  bool echo = false;            // the request frame comes back instead of a reply
  bool noiseOnly = false;       // noise bytes come instead of the reply frame

  bool Any() const {
    return drop || delayMs > 0 || split || garbage || wrongCrc || wrongSerial || wrongEcho || truncate ||
           staleLate || tcpClose || trailing || otherPort || returnCode != 0 || echo || noiseOnly;
  }
};

}  // namespace ctlsim
