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

// Another live process holding `devicePath`: a UUCP lock file for it (LCK..name, the process
// id as text or as a binary int) naming a live process, or another process that has the
// device open (every process whose descriptors are visible: this user's, or all for root).
// The process holding the master side of a pseudo-terminal is its other end and does not
// count, even while it also holds the terminal open. This process never counts.
std::optional<PortOwner> FindPortOwner(const std::string& devicePath,
                                       const PortOwnerPlaces& places = {});

// "in use by PID 1234 (minicom)".
std::string PortOwnerText(const PortOwner& owner);

}  // namespace brenik
