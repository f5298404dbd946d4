/*
 * Reads and sets a terminal's line rate with the TCGETS2 and TCSETS2 ioctls, so any numeric rate
 * can be used and not only the fixed Bxxx constants.
 */
#include "linerate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace ctlsim {

int ReadLineRate(int fd) {
  struct termios2 t {};
  if (fd < 0 || ioctl(fd, TCGETS2, &t) != 0) return -1;
  return static_cast<int>(t.c_ospeed);
}

int SetLineRate(int fd, int rate) {
  struct termios2 t {};
  if (fd < 0 || ioctl(fd, TCGETS2, &t) != 0) return -1;
  t.c_cflag &= ~CBAUD;
  // Clearing CBAUD and setting BOTHER makes the kernel take the numeric c_ispeed and c_ospeed
  // below instead of a speed code.
  t.c_cflag |= BOTHER;
  t.c_ispeed = static_cast<speed_t>(rate);
  t.c_ospeed = static_cast<speed_t>(rate);
  return ioctl(fd, TCSETS2, &t) == 0 ? 0 : -1;
}

}  // namespace ctlsim
