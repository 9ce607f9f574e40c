/*
 * Converts configuration fields between frame bytes and their text forms without keeping any
 * state. Address fields store dotted octets in reverse byte order, multi-byte numbers are built
 * with explicit shifts, and the line-settings and flags bytes pack small values into bits. The
 * parsers return nullopt rather than a partial result.
 */
#include "protocol/encoding.h"

namespace brenik {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<IpField> IpTextToBytes(std::string_view text) {
    std::string s;
    s.reserve(text.size() + 1);
    for (char c : text)
        if (c != ' ') s.push_back(c);
    // The appended dot lets the last part be closed by the same branch as the others.
    s.push_back('.');

    IpField field{};
    int k = 3;
    std::string part;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '.') {
            part.push_back(s[i]);
            continue;
        }
        if (k < 0) return std::nullopt;  // a fifth part would land outside the field
        auto v = ParseDecimal(part, 255);
        if (!v) return std::nullopt;
        field[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(*v);
        --k;
        part.clear();
        // Because s ends in the appended dot, this fires only when the input itself ends in a dot,
        // so "1.2.3.4." parses as four parts instead of failing on an empty fifth one.
        if (i + 2 == s.size()) break;  // this dot is the second-to-last character
    }
    return field;
}

// Prints byte 3 first, undoing the reversed order that IpTextToBytes stores.
std::string IpBytesToText(const IpField& f) {
    return std::to_string(f[3]) + "." + std::to_string(f[2]) + "." + std::to_string(f[1]) + "." +
           std::to_string(f[0]);
}

IpField IpFieldAt(ByteView bytes, std::size_t offset) {
    return {bytes[offset], bytes[offset + 1], bytes[offset + 2], bytes[offset + 3]};
}

// The value is kept in 64 bits and checked after every digit, so long input stops at max instead
// of wrapping: with max 255, "256" fails at its third digit, while "0255" is accepted.
std::optional<std::uint32_t> ParseDecimal(std::string_view text, std::uint32_t max) {
    if (text.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        if (v > max) return std::nullopt;
    }
    return static_cast<std::uint32_t>(v);
}

void PutU16LE(std::uint8_t* out, std::uint16_t v) {
    out[0] = static_cast<std::uint8_t>(v & 0xFF);
    out[1] = static_cast<std::uint8_t>(v >> 8);
}
void PutU16BE(std::uint8_t* out, std::uint16_t v) {
    out[0] = static_cast<std::uint8_t>(v >> 8);
    out[1] = static_cast<std::uint8_t>(v & 0xFF);
}
void PutU24LE(std::uint8_t* out, std::uint32_t v) {
    out[0] = static_cast<std::uint8_t>(v & 0xFF);
    out[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    out[2] = static_cast<std::uint8_t>((v >> 16) & 0xFF);
}
std::uint16_t GetU16LE(const std::uint8_t* in) {
    return static_cast<std::uint16_t>(in[0] | (in[1] << 8));
}
std::uint16_t GetU16BE(const std::uint8_t* in) {
    return static_cast<std::uint16_t>((in[0] << 8) | in[1]);
}
std::uint32_t GetU24LE(const std::uint8_t* in) {
    return static_cast<std::uint32_t>(in[0]) | (static_cast<std::uint32_t>(in[1]) << 8) |
           (static_cast<std::uint32_t>(in[2]) << 16);
}

// Data bits go in bits 0-1, stop bits in bit 2, bit 3 marks parity in use, and parity minus one
// goes in bits 4-5: P=2, D=3, S=1 gives 0x03|0x04|0x08|0x10 = 0x1F.
std::optional<std::uint8_t> EncodeLineByte(int p, int d, int s) {
    if (p < 0 || p > 4 || d < 0 || d > 3 || s < 0 || s > 1) return std::nullopt;
    unsigned b = static_cast<unsigned>(d) | (static_cast<unsigned>(s) << 2);
    if (p > 0) b |= 0x08u | (static_cast<unsigned>(p - 1) << 4);
    return static_cast<std::uint8_t>(b);
}

// Bits 6-7 are ignored, and parity reads as NONE whenever bit 3 is clear, whatever bits 4-5 hold.
LineSettings DecodeLineByte(std::uint8_t b) {
    LineSettings ls;
    ls.D = b & 0x03;
    ls.S = (b >> 2) & 0x01;
    ls.P = (b & 0x08) ? 1 + ((b >> 4) & 0x03) : 0;
    return ls;
}

std::uint8_t EncodeFlags(const Flags& f) {
    unsigned b = 0;
    for (unsigned i = 0; i < 8; ++i)
        if (f[i]) b |= 1u << i;
    return static_cast<std::uint8_t>(b);
}

Flags DecodeFlags(std::uint8_t b) {
    Flags f{};
    for (unsigned i = 0; i < 8; ++i) f[i] = (b >> i) & 1u;
    return f;
}

// Stops at the view's end when last lies past it and adds nothing when first exceeds last; the sum
// is truncated only at the end.
std::uint8_t Sum8(ByteView bytes, std::size_t first, std::size_t last) {
    unsigned sum = 0;
    for (std::size_t i = first; i <= last && i < bytes.size(); ++i) sum += bytes[i];
    return static_cast<std::uint8_t>(sum & 0xFF);
}

// A bad hex character inside a pair fails, but a lone trailing character is never checked: "ABZ"
// gives {0xAB}. Empty text gives an empty vector.
std::optional<Bytes> MacTextToBytes(std::string_view text) {
    std::string s;
    for (char c : text)
        if (c != ' ') s.push_back(c);
    Bytes out;
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
        int hi = HexValue(s[i]), lo = HexValue(s[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return out;
}

std::string MacBytesToText(ByteView bytes) {
    std::string s;
    for (std::uint8_t b : bytes) {
        s.push_back(kHexDigits[b >> 4]);
        s.push_back(kHexDigits[b & 0x0F]);
    }
    return s;
}

// High nibble before the dot, low after: 0x12 gives "1.2", 0x1A gives "1.10".
std::string VersionToText(std::uint8_t v) {
    return std::to_string(v >> 4) + "." + std::to_string(v & 0x0F);
}

std::string BytesToHexText(ByteView bytes) {
    std::string s;
    s.reserve(bytes.size() * 3);
    for (std::uint8_t b : bytes) {
        s.push_back(kHexDigits[b >> 4]);
        s.push_back(kHexDigits[b & 0x0F]);
        s.push_back(' ');
    }
    return s;
}

std::string TextToHexText(std::string_view text) {
    return BytesToHexText(
        ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// pending holds the first digit of a byte until its partner arrives, so the two digits of a byte
// must be adjacent: "A B" fails, "AB CD" gives {0xAB, 0xCD}.
std::optional<Bytes> HexTextToBytes(std::string_view text) {
    Bytes out;
    int pending = -1;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (pending >= 0) return std::nullopt;  // a lone digit between blanks
            continue;
        }
        int v = HexValue(c);
        if (v < 0) return std::nullopt;
        if (pending < 0) {
            pending = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(pending * 16 + v));
            pending = -1;
        }
    }
    if (pending >= 0) return std::nullopt;
    return out;
}

}  // namespace brenik
