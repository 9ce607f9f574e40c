// Conversion between the program's UTF-8 texts and the GBK (code page 936) bytes of the
// language file and the settings file.
#pragma once

#include <string>
#include <string_view>

namespace brenik {

// GBK bytes -> UTF-8. A byte that does not start a valid GBK character (a stray lead byte, an
// invalid pair, a lone byte 0x80..0xFF at the end) becomes U+FFFD and the conversion goes on
// with the next byte, so every valid character around it is kept. Never throws.
std::string GbkToUtf8(std::string_view gbk);
// The same, and whether every byte was part of a valid character (false when one became U+FFFD).
std::string GbkToUtf8(std::string_view gbk, bool& clean);

// UTF-8 -> GBK. A character that GBK cannot hold, and each byte of invalid UTF-8, becomes '?'.
// Never throws.
std::string Utf8ToGbk(std::string_view utf8);

// True when every character of the UTF-8 text has a GBK form (and the text is valid UTF-8).
bool FitsGbk(std::string_view utf8);

}  // namespace brenik
