// Input files as the command line reads them: UTF-8, or UTF-16 with a byte-order mark.
#include <gtest/gtest.h>

#include <string>

#include "core/args.h"
#include "core/device_names.h"

namespace brenik {
namespace {

// A UTF-8 mark is dropped; FF FE and FE FF choose the UTF-16 byte order; bytes without a mark pass
// through unchanged. D83D DE00 pair up as U+1F600. A lone D83D and an odd last byte each become
// one U+FFFD (EF BF BD).
TEST(InputText, Utf16WithByteOrderMarkBecomesUtf8) {
    struct Row {
        const char* name;
        std::string bytes, text;
    } rows[] = {
        {"utf-8 with mark",
         "\xEF\xBB\xBF"
         "482913\r\n",
         "482913\r\n"},
        {"utf-16 le",
         std::string("\xFF\xFE"
                     "4\0"
                     "8\0\r\0\n\0",
                     10),
         "48\r\n"},
        {"utf-16 be",
         std::string("\xFE\xFF\0"
                     "4\0"
                     "8",
                     6),
         "48"},
        {"chinese le", std::string("\xFF\xFE\x2D\x4E", 4), "中"},
        {"surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},
        {"lone surrogate",
         std::string("\xFF\xFE\x3D\xD8"
                     "a\0",
                     6),
         "\xEF\xBF\xBD"
         "a"},
        {"odd last byte",
         std::string("\xFF\xFE"
                     "a\0"
                     "b",
                     5),
         "a\xEF\xBF\xBD"},
        {"plain", "abc", "abc"},
    };
    for (const Row& r : rows) EXPECT_EQ(TextFileToUtf8(r.bytes), r.text) << r.name;
}

// Paths that Windows opens as devices, whatever the folder or extension.
TEST(InputText, WindowsDeviceNames) {
    // Names match case-insensitively after the last slash, backslash or drive colon, ignoring an
    // extension and spaces before it. The result is upper case. COM10, COMX, "console" and a
    // device name used as a folder match nothing.
    struct Row {
        const char* path;
        const char* device;
    } rows[] = {
        {"NUL", "NUL"},
        {"con", "CON"},
        {"C:\\plans\\Aux.csv", "AUX"},
        {"prn .txt", "PRN"},
        {"COM1", "COM1"},
        {"\\\\.\\lpt9", "LPT9"},
        {"CONIN$", "CONIN$"},
        {"x/conout$.log", "CONOUT$"},
        {"C:nul", "NUL"},
        {"plan.csv", ""},
        {"COM10", ""},
        {"console", ""},
        {"NUL\\plan.csv", ""},
        {"COMX", ""},
        {"", ""},
    };
    for (const Row& r : rows) EXPECT_EQ(WindowsDeviceName(r.path), r.device) << r.path;
}

// Outside text in a message reaches a terminal without control sequences or bytes that are
// no UTF-8, as JSON output would escape them.
TEST(InputText, ExcerptShowsControlsAndBadUtf8AsHex) {
    // Valid UTF-8 text passes unchanged. Controls, C1 controls encoded as UTF-8 (C2 9B), stray,
    // overlong, surrogate and cut sequences each show every byte as upper-case \xHH.
    struct Row {
        const char* name;
        std::string text, shown;
    } rows[] = {
        {"plain and Chinese", "mac 模块", "mac 模块"},
        {"escape sequence", "\x1B[2J\x1B]0;title\x07x", "\\x1B[2J\\x1B]0;title\\x07x"},
        {"C1 control (CSI)",
         "a\xC2\x9B"
         "2Jb",
         "a\\xC2\\x9B2Jb"},
        {"NUL and line break", std::string("a\0b\nc", 5), "a\\x00b\\x0Ac"},
        {"stray continuation byte", "a\x80z", "a\\x80z"},
        {"GBK bytes", "\xD6\xD0", "\\xD6\\xD0"},
        {"overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
        {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"cut at the end", "ab\xE6\xA8", "ab\\xE6\\xA8"},
    };
    for (const Row& r : rows) EXPECT_EQ(ShownText(r.text), r.shown) << r.name;
    // Excerpt keeps the first 10 bytes and adds the total size, here 100 bytes.
    EXPECT_EQ(Excerpt(std::string(100, 'x'), 10), std::string(10, 'x') + "... (100 bytes)");
}

}  // namespace
}  // namespace brenik
