// The rate that reached the line, read back with TCGETS2 (apart: <asm/termbits.h> clashes
// with <termios.h>).
#include <asm/termbits.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include "packedvalue.h"
#include <sys/ioctl.h>
#include <unistd.h>

#include <QString>
#include <cstdlib>

#include "serialbaud_linux.h"
#include "serialport.h"

namespace {
// Reads the output rate the kernel holds for the descriptor through termios2, without the port's
// own code, and gives -1 when the ioctl fails.
int LineRate(int fd) {
  struct termios2 t;
  if (ioctl(fd, TCGETS2, &t) != 0) return -1;
  return static_cast<int>(t.c_ospeed);
}
}  // namespace

TEST(SerialBaud, RatesReachTheLine) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const QString slave = QString::fromLatin1(ptsname(master));
  CSerialPort port;
  // 14400 comes again at the end, after other rates, so each Open must replace the rate set before
  // it rather than keep the first one.
  for (int rate : {14400, 28800, 9600, 115200, 14400}) {
    ASSERT_TRUE(V(port.Open(slave, rate))) << rate;
    EXPECT_EQ(V(LineRate(port.handle())), rate);
    EXPECT_EQ(V(GetBound(port.handle())), rate);
  }
  port.close();
  close(master);
}

TEST(SerialBaud, NoDescriptorNoCall) {
  // With a -1 descriptor both helpers must report -1.
  EXPECT_EQ(set_DMX_baud_linux(-1, 14400, 10), -1);
  EXPECT_EQ(GetBound(-1), -1);
}
