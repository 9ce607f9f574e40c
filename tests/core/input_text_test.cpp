// Input files as the command line reads them: UTF-8, or UTF-16 with a byte-order mark.
#include <gtest/gtest.h>

#include <string>

#include "core/args.h"
#include "core/device_names.h"

namespace brenik {
namespace {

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
    struct Row {
        const char* path;
        const char* device;
    } rows[] = {
        {"NUL", "NUL"},           {"con", "CON"},         {"C:\\plans\\Aux.csv", "AUX"},
        {"prn .txt", "PRN"},      {"COM1", "COM1"},       {"\\\\.\\lpt9", "LPT9"},
        {"CONIN$", "CONIN$"},     {"x/conout$.log", "CONOUT$"}, {"C:nul", "NUL"},
        {"plan.csv", ""},         {"COM10", ""},          {"console", ""},
        {"NUL\\plan.csv", ""},    {"COMX", ""},           {"", ""},
    };
    for (const Row& r : rows) EXPECT_EQ(WindowsDeviceName(r.path), r.device) << r.path;
}

}  // namespace
}  // namespace brenik
