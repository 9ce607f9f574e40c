// Baud rates of any value on Linux (termios2 / BOTHER), used by TComm.
#pragma once

#include <cstdint>

namespace brenik::detail {

// Sets input and output speed to `baud`; false when the driver refuses.
bool SetAnyBaud(int fd, std::uint32_t baud);
// The output speed the port has now; 0 when it cannot be read.
std::uint32_t GetBaud(int fd);

// The whole line settings of a port (termios2, any baud rate included), kept to be put back.
struct SavedLine {
    alignas(8) unsigned char raw[64] = {};
    bool valid = false;
};
// Reads the port's line settings; false (and `out` invalid) when they cannot be read.
bool SaveLine(int fd, SavedLine& out);
// Puts saved settings back at once; false when there are none or the driver refuses.
bool RestoreLine(int fd, const SavedLine& saved);

}  // namespace brenik::detail
