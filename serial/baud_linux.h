// Baud rates of any value on Linux (termios2 / BOTHER), used by TComm.
#pragma once

#include <cstdint>

namespace brenik::detail {

// Sets input and output speed to `baud`; false when the driver refuses.
bool SetAnyBaud(int fd, std::uint32_t baud);
// The output speed the port has now; 0 when it cannot be read.
std::uint32_t GetBaud(int fd);

}  // namespace brenik::detail
