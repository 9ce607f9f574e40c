// How a port's line settings become a termios record (raw mode). Separate so that the mapping
// can be checked without a device: a pseudo-terminal keeps only some of the flags.
#pragma once

#include <termios.h>

#include "serial/comm.h"

namespace brenik::detail {

// Overwrites `t` with raw mode and the settings' data bits, parity (mark and space through
// CMSPAR), stop bits, CTS/RTS and XON/XOFF flow control, parity checking, XON and XOFF
// characters. The speed is set apart (standard rates here, others through termios2).
void LineToTermios(const CommLineSettings& line, termios& t);

}  // namespace brenik::detail
