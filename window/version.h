// The program's version text: four decimal numbers joined by ".".
#pragma once

#include <cstdint>
#include <string>

namespace brenik {

// "5.0.3.8" for the parts 5, 0, 3, 8; no leading zeros.
std::string FormatVersionText(std::uint16_t major, std::uint16_t minor, std::uint16_t patch,
                              std::uint16_t build);

// The running program's version (platform: window/<platform>/version.cpp). Windows: the file
// version of the program file's version resource, or an empty text when it carries none (or
// its fixed part cannot be read). Linux: the project version the program was built with.
std::string GetVersionText();

}  // namespace brenik
