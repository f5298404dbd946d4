#pragma once
// Serial speeds that standard termios has no code for (14400, 28800), set through the
// termios2 ioctls. Kept apart: <asm/termbits.h> clashes with <termios.h>.

// Sets input and output speed of `fh` to `rate` (BOTHER); -1 on failure or fh == -1.
// With verbose > 1 reads the speeds back into a debug line.
int set_DMX_baud_linux(int fh, int rate, int verbose);
// The current input speed of `fd`, or -1.
int GetBound(int fd);
// True for the rates the link sets itself after every settings update.
inline bool IsTermios2Rate(int rate) { return rate == 14400 || rate == 28800; }
