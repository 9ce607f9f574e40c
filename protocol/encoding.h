// Field encodings of the configuration protocol: address fields, ports, baud rate, ID,
// line-settings byte, flags byte, checksum and text forms.
// Every function here is pure; byte order is written out with shifts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brenik {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// An address field as it stands in a frame: byte 3 holds the first dotted octet, byte 0 the last.
using IpField = std::array<std::uint8_t, 4>;

// Text -> address field. Spaces are removed; parts are read left to right into bytes 3, 2, 1, 0;
// missing parts stay zero; an empty or non-numeric part, a part above 255 or a fifth part fails.
std::optional<IpField> IpTextToBytes(std::string_view text);
std::string IpBytesToText(const IpField& field);
IpField IpFieldAt(ByteView bytes, std::size_t offset);

// Decimal text -> number within 0..max; anything else (empty, sign, other characters) fails.
std::optional<std::uint32_t> ParseDecimal(std::string_view text, std::uint32_t max);

void PutU16LE(std::uint8_t* out, std::uint16_t v);
void PutU16BE(std::uint8_t* out, std::uint16_t v);
void PutU24LE(std::uint8_t* out, std::uint32_t v);
std::uint16_t GetU16LE(const std::uint8_t* in);
std::uint16_t GetU16BE(const std::uint8_t* in);
std::uint32_t GetU24LE(const std::uint8_t* in);

struct LineSettings {
    int P = 0;  // parity 0..4: NONE, ODD, EVEN, MARK, SPACE
    int D = 3;  // data bits 0..3: 5, 6, 7, 8
    int S = 0;  // stop bits 0..1: 1, 2
    bool operator==(const LineSettings&) const = default;
};
// Needs P 0..4, D 0..3, S 0..1; returns nullopt otherwise.
std::optional<std::uint8_t> EncodeLineByte(int p, int d, int s);
LineSettings DecodeLineByte(std::uint8_t b);

// Switches in bit order: ConnSendId, DataWithId, RS485, RS422, Reset, Link, Index, RFC2217.
using Flags = std::array<bool, 8>;
std::uint8_t EncodeFlags(const Flags& f);
Flags DecodeFlags(std::uint8_t b);

// Sum of bytes[first..last] (inclusive) modulo 256.
std::uint8_t Sum8(ByteView bytes, std::size_t first, std::size_t last);

// MAC text -> bytes: spaces removed, pairs of hex digits, an odd last character ignored.
std::optional<Bytes> MacTextToBytes(std::string_view text);
std::string MacBytesToText(ByteView bytes);
std::string VersionToText(std::uint8_t v);
// Each byte as two upper-case hex digits and one space; the empty input gives "".
std::string BytesToHexText(ByteView bytes);
std::string TextToHexText(std::string_view text);

// Hex text (spaces and other blanks allowed between digits) -> bytes; odd digit count fails.
std::optional<Bytes> HexTextToBytes(std::string_view text);

}  // namespace brenik
