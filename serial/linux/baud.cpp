// Any baud rate through the termios2 interface. Kept apart because <asm/termbits.h> cannot be
// included together with <termios.h>.
#include <asm/ioctls.h>
#include <asm/termbits.h>

#include "serial/linux/baud.h"

// The C library's ioctl, declared directly so that no libc terminal header is included beside
// <asm/termbits.h>.
extern "C" int ioctl(int fd, unsigned long request, ...);

namespace brenik::detail {

bool SetAnyBaud(int fd, std::uint32_t baud) {
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0) return false;
    // Clears the standard speed code for output and for input (the input code sits IBSHIFT bits
    // higher), then marks both BOTHER so the kernel takes c_ispeed and c_ospeed as plain numbers,
    // e.g. 250000.
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = baud;
    t.c_ospeed = baud;
    return ioctl(fd, TCSETS2, &t) == 0;
}

std::uint32_t GetBaud(int fd) {
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0) return 0;
    return t.c_ospeed;
}

bool SaveLine(int fd, SavedLine& out) {
    static_assert(sizeof(struct termios2) <= sizeof out.raw);
    struct termios2 t {};
    out.valid = ioctl(fd, TCGETS2, &t) == 0;
    // Copied only on success; on failure `raw` keeps whatever it held before.
    if (out.valid) __builtin_memcpy(out.raw, &t, sizeof t);
    return out.valid;
}

bool RestoreLine(int fd, const SavedLine& saved) {
    if (!saved.valid) return false;
    struct termios2 t {};
    __builtin_memcpy(&t, saved.raw, sizeof t);
    // TCSETS2 applies the record at once, without waiting for pending output.
    return ioctl(fd, TCSETS2, &t) == 0;
}

}  // namespace brenik::detail
