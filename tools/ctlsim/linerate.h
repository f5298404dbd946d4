#pragma once
// Line rate of a terminal through the termios2 interface, which holds any rate
// (14400 and 28800 included). Kept apart from <termios.h>, which clashes with it.
namespace ctlsim {

int ReadLineRate(int fd);            // output speed in baud, -1 on failure
int SetLineRate(int fd, int rate);   // both speeds; 0 or -1

}  // namespace ctlsim
