/*
 * Converts file text between its stored bytes and UTF-8. DetectEncoding picks GBK, UTF-8 or UTF-16
 * from a leading byte order mark, DecodeText turns the bytes into UTF-8, and EncodeText turns
 * UTF-8 back. Decoding replaces bad input with U+FFFD and reports whether any was found. The ASCII
 * search helpers step in 16-bit units for UTF-16.
 */
#include "core/text_encoding.h"

#include <algorithm>
#include <cstdint>

#include "core/gbk.h"
#include "core/text.h"

namespace brenik {

namespace {

constexpr std::string_view kMarkUtf8 = "\xEF\xBB\xBF";
constexpr std::string_view kMarkUtf16Le = "\xFF\xFE";
constexpr std::string_view kMarkUtf16Be = "\xFE\xFF";
constexpr std::uint32_t kReplacement = 0xFFFD;

bool IsUtf16(TextEncoding e) {
    return e == TextEncoding::Utf16Le || e == TextEncoding::Utf16Be;
}

// Reads the 16-bit unit at byte offset i in the given byte order: bytes 41 00 are 0x0041 in
// UTF-16LE but 0x4100 in UTF-16BE. The caller keeps i + 1 inside b.
std::uint32_t Unit16(std::string_view b, std::size_t i, TextEncoding e) {
    const auto lo = static_cast<unsigned char>(b[e == TextEncoding::Utf16Le ? i : i + 1]);
    const auto hi = static_cast<unsigned char>(b[e == TextEncoding::Utf16Le ? i + 1 : i]);
    return static_cast<std::uint32_t>(hi) << 8 | lo;
}

void PutUnit16(std::string& out, std::uint32_t unit, TextEncoding e) {
    const char lo = static_cast<char>(unit & 0xFF), hi = static_cast<char>(unit >> 8);
    if (e == TextEncoding::Utf16Le) {
        out.push_back(lo);
        out.push_back(hi);
    } else {
        out.push_back(hi);
        out.push_back(lo);
    }
}

bool DecodeUtf8(std::string_view in, std::string& out) {
    bool clean = true;
    for (std::size_t i = 0; i < in.size();) {
        std::uint32_t cp = 0;
        std::size_t len = 1;
        if (NextUtf8(in, i, cp, len)) {
            out.append(in.substr(i, len));
        } else {
            AppendUtf8(out, kReplacement);
            clean = false;
        }
        i += len;
    }
    return clean;
}

bool DecodeUtf16(std::string_view in, TextEncoding e, std::string& out) {
    bool clean = true;
    std::size_t i = 0;
    for (; i + 1 < in.size(); i += 2) {
        const std::uint32_t u = Unit16(in, i, e);
        // A high surrogate pairs only when a whole second unit follows and that unit is a low
        // surrogate, so D83D DE00 gives U+1F600. Otherwise the unit becomes U+FFFD, and the next
        // unit is decoded on its own.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < in.size()) {
            const std::uint32_t low = Unit16(in, i + 2, e);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF) {
            AppendUtf8(out, kReplacement);
            clean = false;
        } else {
            AppendUtf8(out, u);
        }
    }
    if (i < in.size()) {  // half a unit at the end
        AppendUtf8(out, kReplacement);
        clean = false;
    }
    return clean;
}

}  // namespace

const char* EncodingName(TextEncoding e) {
    switch (e) {
        case TextEncoding::Gbk:
            return "GBK";
        case TextEncoding::Utf8:
            return "UTF-8";
        case TextEncoding::Utf16Le:
        case TextEncoding::Utf16Be:
            return "UTF-16";
    }
    return "GBK";
}

TextEncoding DetectEncoding(std::string_view bytes, std::size_t* markSize) {
    TextEncoding e = TextEncoding::Gbk;
    // Without a mark, the bytes are taken as GBK and markSize becomes 0.
    if (bytes.starts_with(kMarkUtf8))
        e = TextEncoding::Utf8;
    else if (bytes.starts_with(kMarkUtf16Le))
        e = TextEncoding::Utf16Le;
    else if (bytes.starts_with(kMarkUtf16Be))
        e = TextEncoding::Utf16Be;
    if (markSize != nullptr) *markSize = ByteOrderMark(e).size();
    return e;
}

std::string_view ByteOrderMark(TextEncoding e) {
    switch (e) {
        case TextEncoding::Gbk:
            return {};
        case TextEncoding::Utf8:
            return kMarkUtf8;
        case TextEncoding::Utf16Le:
            return kMarkUtf16Le;
        case TextEncoding::Utf16Be:
            return kMarkUtf16Be;
    }
    return {};
}

std::size_t FindAscii(std::string_view bytes, TextEncoding e, char c, std::size_t from) {
    if (!IsUtf16(e)) return bytes.find(c, from);
    // Only the units starting at from, from + 2, and so on are compared, and the result is a byte
    // offset.
    for (std::size_t i = from; i + 1 < bytes.size(); i += 2)
        if (Unit16(bytes, i, e) == static_cast<unsigned char>(c)) return i;
    return std::string_view::npos;
}

bool EndsWithAscii(std::string_view bytes, TextEncoding e, char c) {
    if (!IsUtf16(e)) return !bytes.empty() && bytes.back() == c;
    // An odd byte count ends in half a unit, which never matches.
    return bytes.size() >= 2 && bytes.size() % 2 == 0 &&
           Unit16(bytes, bytes.size() - 2, e) == static_cast<unsigned char>(c);
}

bool DecodeText(std::string_view bytes, TextEncoding e, std::string& utf8) {
    // Cleared first because the UTF-8 and UTF-16 decoders append to it.
    utf8.clear();
    switch (e) {
        case TextEncoding::Gbk: {
            bool clean = true;
            utf8 = GbkToUtf8(bytes, clean);
            return clean;
        }
        case TextEncoding::Utf8:
            return DecodeUtf8(bytes, utf8);
        case TextEncoding::Utf16Le:
        case TextEncoding::Utf16Be:
            return DecodeUtf16(bytes, e, utf8);
    }
    return false;
}

std::string EncodeText(std::string_view utf8, TextEncoding e) {
    if (e == TextEncoding::Gbk) return Utf8ToGbk(utf8);
    std::string out;
    if (e == TextEncoding::Utf8) {
        (void)DecodeUtf8(utf8, out);
        return out;
    }
    // Each UTF-8 byte yields at most two output bytes (a 4-byte sequence gives a 4-byte pair), so
    // this reserve covers the result.
    out.reserve(utf8.size() * 2);
    for (std::size_t i = 0; i < utf8.size();) {
        std::uint32_t cp = kReplacement;
        std::size_t len = 1;
        if (!NextUtf8(utf8, i, cp, len)) cp = kReplacement;
        // Code points above U+FFFF become a surrogate pair. For U+1F600, subtracting 0x10000 gives
        // 0xF600; its high ten bits 0x3D give D83D and its low ten bits 0x200 give DE00.
        if (cp >= 0x10000) {
            PutUnit16(out, 0xD800 + ((cp - 0x10000) >> 10), e);
            PutUnit16(out, 0xDC00 + ((cp - 0x10000) & 0x3FF), e);
        } else {
            PutUnit16(out, cp, e);
        }
        i += len;
    }
    return out;
}

std::string UndecodableLinesText(const std::vector<std::size_t>& lines, TextEncoding e) {
    if (lines.empty()) return {};
    constexpr std::size_t kMost = 10;
    const std::size_t shown = std::min(lines.size(), kMost);
    std::string list;
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) list += i + 1 == lines.size() ? " and " : ", ";
        list += std::to_string(lines[i]);
    }
    if (lines.size() > kMost) list += " and " + std::to_string(lines.size() - kMost) + " more";
    return (lines.size() == 1 ? "line " + list + " is not " : "lines " + list + " are not ") +
           EncodingName(e) + " text";
}

}  // namespace brenik
