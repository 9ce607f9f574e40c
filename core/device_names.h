// Names that Windows opens as devices, not as files, in whatever folder and with whatever
// extension: a file path that ends in one reaches the device (NUL swallows a save, CON is the
// console). Pure text rules, so that both systems can test them.
#pragma once

#include <string>
#include <string_view>

namespace brenik {

// The device name `path` ends in ("NUL", "CON", "PRN", "AUX", "COM0".."COM9", "LPT0".."LPT9",
// "CONIN$", "CONOUT$"), upper-case: its last part up to the first dot, without trailing spaces,
// in any letter case ("nul", "C:\x\Con.txt", "\\.\COM1", "aux .json"). Empty for a file name.
std::string WindowsDeviceName(std::string_view path);

}  // namespace brenik
