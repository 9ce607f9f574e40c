// The encodings a user's editor may save the language and settings files in: GBK (the files'
// own encoding, without a mark), and UTF-8 or UTF-16 announced by a byte-order mark (Notepad
// saves so). Texts are UTF-8 inside the program; a file read in one encoding is written back
// in the same one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace brenik {

enum class TextEncoding { Gbk, Utf8, Utf16Le, Utf16Be };

// "GBK", "UTF-8", "UTF-16".
const char* EncodingName(TextEncoding encoding);

// The encoding a file's first bytes announce (EF BB BF, FF FE, FE FF) and the mark's length;
// GBK and 0 without a mark.
TextEncoding DetectEncoding(std::string_view fileBytes, std::size_t* markSize = nullptr);
// The mark written at the start of a file in this encoding ("" for GBK).
std::string_view ByteOrderMark(TextEncoding encoding);

// Byte offset, at or after `from` and on a character unit boundary, of the first unit that is
// the ASCII character c (CR, LF, 0x1A, '=': never part of a longer character in any of these
// encodings); npos when there is none. `from` must be on a unit boundary.
std::size_t FindAscii(std::string_view bytes, TextEncoding encoding, char c, std::size_t from = 0);
// True when bytes end with the unit of the ASCII character c.
bool EndsWithAscii(std::string_view bytes, TextEncoding encoding, char c);

// Bytes -> UTF-8. Every byte or unit that does not form a character (invalid GBK, invalid
// UTF-8, an unpaired surrogate, the odd last byte of UTF-16) becomes U+FFFD; the result is
// false when there was one. Never throws.
bool DecodeText(std::string_view bytes, TextEncoding encoding, std::string& utf8);
// UTF-8 -> bytes. Invalid UTF-8 becomes U+FFFD (GBK: '?'), as does, in GBK, a character it
// cannot hold. Never throws.
std::string EncodeText(std::string_view utf8, TextEncoding encoding);

// "line 7 is not UTF-8 text", "lines 3, 9 and 12 are not GBK text" (at most ten numbers, then
// "and N more"); "" for no lines.
std::string UndecodableLinesText(const std::vector<std::size_t>& lines, TextEncoding encoding);

}  // namespace brenik
