// Where the single-copy guard's socket lives on Linux (core/instance_guard.h).
#pragma once

#include <string>

namespace brenik {

// The folder for the guard's socket: $XDG_RUNTIME_DIR when it is set, absolute, a folder of
// this user and closed to others; otherwise ~/.cache/brenik-setup ($HOME, else the account's home),
// created with mode 0700 and used only when it is a real folder owned by this user and closed
// to others, with the home and ~/.cache this user's (or root's) and not writable by others.
// Returns 0 or an errno value; folder then names the folder that could not be used.
int GuardSocketFolder(std::string& folder);

// The socket's name for a files folder: the GUID and a short hash of the folder's resolved
// path (links and "..", so every way of naming one folder gives one name).
std::string GuardSocketName(const std::string& filesFolder);

}  // namespace brenik
