// GBK through the system's code page 936 tables, character by character, so that a bad byte
// costs only itself (the same results as the Linux conversion, whatever the system's own
// code page is).
#include "core/gbk.h"

#include <windows.h>

#include <cstdint>

#include "core/text.h"

namespace brenik {

namespace {

constexpr UINT kGbk = 936;

// One GBK character of `n` bytes -> its UTF-16 unit; false when the code page has none.
bool DecodeOne(const char* p, int n, wchar_t& out) {
    wchar_t w[2] = {};
    const int got = MultiByteToWideChar(kGbk, MB_ERR_INVALID_CHARS, p, n, w, 2);
    if (got != 1) return false;
    out = w[0];
    return true;
}

// GBK bytes of one code point; false when GBK has no form for it.
bool EncodeOne(std::uint32_t cp, std::string& out) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
        return true;
    }
    if (cp > 0xFFFF) return false;  // outside GBK
    const wchar_t w = static_cast<wchar_t>(cp);
    char buf[4] = {};
    BOOL usedDefault = FALSE;
    const int n = WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, &w, 1, buf, sizeof buf, nullptr,
                                      &usedDefault);
    if (n <= 0 || usedDefault) return false;
    out.append(buf, static_cast<std::size_t>(n));
    return true;
}

}  // namespace

std::string GbkToUtf8(std::string_view gbk) {
    bool clean = true;
    return GbkToUtf8(gbk, clean);
}

std::string GbkToUtf8(std::string_view gbk, bool& clean) {
    clean = true;
    std::string out;
    out.reserve(gbk.size() * 3 / 2);
    for (std::size_t i = 0; i < gbk.size();) {
        const auto b = static_cast<unsigned char>(gbk[i]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        wchar_t w = 0;
        if (b >= 0x81 && b <= 0xFE && i + 1 < gbk.size()) {
            const auto t = static_cast<unsigned char>(gbk[i + 1]);
            if (t >= 0x40 && t <= 0xFE && t != 0x7F && DecodeOne(gbk.data() + i, 2, w)) {
                AppendUtf8(out, w);
                i += 2;
                continue;
            }
        }
        if (b == 0x80 && DecodeOne(gbk.data() + i, 1, w)) {
            AppendUtf8(out, w);  // the euro sign of code page 936
        } else {
            out += "\xEF\xBF\xBD";
            clean = false;
        }
        ++i;
    }
    return out;
}

std::string Utf8ToGbk(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        std::uint32_t cp = 0;
        std::size_t len = 1;
        if (!NextUtf8(utf8, i, cp, len) || !EncodeOne(cp, out)) out.push_back('?');
        i += len;
    }
    return out;
}

bool FitsGbk(std::string_view utf8) {
    std::string scratch;
    for (std::size_t i = 0; i < utf8.size();) {
        std::uint32_t cp = 0;
        std::size_t len = 1;
        if (!NextUtf8(utf8, i, cp, len) || !EncodeOne(cp, scratch)) return false;
        i += len;
    }
    return true;
}

}  // namespace brenik
