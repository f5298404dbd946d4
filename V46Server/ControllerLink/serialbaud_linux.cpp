/*
 * Sets and reads arbitrary serial line speeds on a raw file descriptor through the Linux termios2
 * ioctls.
 */
#include "serialbaud_linux.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include "qslog.h"

int set_DMX_baud_linux(int fh, int rate, int verbose) {
  if (fh == -1) return -1;
  struct termios2 tio;
  if (ioctl(fh, TCGETS2, &tio) < 0) return -1;
  // Clearing the CBAUD code and setting BOTHER makes the kernel take c_ispeed and c_ospeed as
  // literal rates instead of a speed code.
  tio.c_cflag &= ~CBAUD;
  tio.c_cflag |= BOTHER;
  tio.c_ispeed = static_cast<speed_t>(rate);
  tio.c_ospeed = static_cast<speed_t>(rate);
  if (ioctl(fh, TCSETS2, &tio) < 0) return -1;
  if (verbose > 1) {
    if (ioctl(fh, TCGETS2, &tio) == 0)
      LOG_DEBUG() << QString::asprintf("Port speeds are %i in and %i out", static_cast<int>(tio.c_ispeed), static_cast<int>(tio.c_ospeed));
    else
      LOG_DEBUG() << "Error getting altered settings from port";
  }
  return 0;
}

int GetBound(int fd) {
  if (fd == -1) return -1;
  struct termios2 tio;
  if (ioctl(fd, TCGETS2, &tio) < 0) return -1;
  // Only the input speed is reported; the output speed is not read.
  return static_cast<int>(tio.c_ispeed);
}
