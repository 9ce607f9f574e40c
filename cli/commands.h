// The commands of brenikctl. Each takes the words after its name and returns an exit code;
// it may throw UsageError (exit 2) or CommandError (exit 1), which main() reports on stderr.
#pragma once

#include <string>
#include <vector>

namespace brenik::cli {

using Words = std::vector<std::string>;

int CmdFrame(const Words& words);     // cmd_frame.cpp
int CmdDecode(const Words& words);    // cmd_decode.cpp
int CmdLangFile(const Words& words);  // cmd_lang.cpp
int CmdSearch(const Words& words);    // cmd_net.cpp
int CmdSet(const Words& words);       // cmd_net.cpp
int CmdReset(const Words& words);     // cmd_net.cpp
int CmdRead(const Words& words);      // cmd_net.cpp
int CmdApply(const Words& words);     // cmd_net.cpp
int CmdSerial(const Words& words);    // cmd_serial.cpp

// Exit code of a write that was sent but not confirmed (--no-verify): a script must not take
// it for a verified one.
inline constexpr int kExitSent = 4;

// True when words hold --help or -h; then the caller prints its help and returns 0.
bool WantsHelp(const Words& words);

}  // namespace brenik::cli
