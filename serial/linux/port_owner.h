// Who else holds a serial port. flock and TIOCEXCL only stop programs that use them; a
// terminal program that opened the port without either, or one that announced itself with a
// UUCP lock file, is found here. One implementation file per platform (linux/port_owner.cpp).
#pragma once

#include <sys/types.h>
#include <optional>
#include <string>
#include <vector>

namespace brenik {

struct PortOwner {
    pid_t pid = 0;
    std::string name;  // the process's command name; empty when unknown
};

// Where to look; the defaults are the system's own places (tests point them elsewhere).
struct PortOwnerPlaces {
    std::vector<std::string> lockFolders = {"/run/lock", "/var/lock"};
    std::string proc = "/proc";
};

// What a device path names, told without opening it (opening a serial port raises its modem
// lines). The kernel's list of terminal drivers (<proc>/tty/drivers) tells terminals from the
// other character devices; when it cannot be read every character device counts as a
// terminal, and opening it finds out.
enum class PortDeviceKind {
    Missing,         // nothing there, or not reachable: opening it says why
    NotTerminal,     // a regular file, a folder, /dev/null or another non-terminal device
    SharedTerminal,  // /dev/tty, /dev/console, /dev/ptmx, /dev/tty0: a name that stands for
                     // another terminal or makes a new one, open in many processes at once
    Terminal,        // a terminal of its own: a serial port, a pseudo-terminal, a console
};
PortDeviceKind PortDeviceKindOf(const std::string& devicePath, const std::string& proc = "/proc");

// Another live process holding `devicePath`: a UUCP lock file for it (LCK..name, the process
// id as text or as a binary int) naming a live process, or another process that has the
// device itself open (every process whose descriptors are visible: this user's, or all for
// root). The process holding the master side of a pseudo-terminal is its other end and does
// not count, even while it also holds the terminal open. This process never counts. Only a
// terminal of its own can be held: for any other kind of path there is no owner.
std::optional<PortOwner> FindPortOwner(const std::string& devicePath,
                                       const PortOwnerPlaces& places = {});

// "in use by PID 1234 (minicom)".
std::string PortOwnerText(const PortOwner& owner);

// The process id a lock file holds: ASCII digits (HDB style, "%10d\n") or a binary int of
// four bytes (older programs); 0 when neither or the file cannot be read.
pid_t LockFilePid(const std::string& path);

}  // namespace brenik
