// Winsock 2 started once for the process (WSAStartup) before the first socket or lookup.
#pragma once

namespace brenik::win32 {

// True when Winsock 2.2 is ready.
bool StartWinsock();

}  // namespace brenik::win32
