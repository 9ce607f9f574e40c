// The INI reader and writer on arbitrary file content (GBK, or UTF-8 or UTF-16 after a mark):
// nothing may crash, a value written reads back as written in the file's own encoding, and
// lines that were not written keep their bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/ini_file.h"

using namespace brenik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    IniDocument ini = IniDocument::Parse(bytes);
    if (ini.Bytes() != bytes) __builtin_trap();

    for (const char* key : {"Language", "ModuleWork", "LocalCom", "RS485", "D"}) {
        (void)ini.ReadString("System", key, "x");
        (void)ini.ReadInteger("Param", key, 1);
        (void)ini.ReadBool("Param", key, true);
    }
    (void)ParseIniInteger(bytes.substr(0, 40));

    // A value taken from the input (ASCII letters and digits only, so that it needs no
    // conversion and has no blanks to lose) reads back after it is written.
    std::string value;
    for (char c : bytes.substr(0, 64))
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) value.push_back(c);
    ini.WriteString("Param", "ModuleIP", value);
    ini.WriteInteger("System", "Language", static_cast<int>(size));
    if (ini.ReadString("Param", "ModuleIP", "?") != value) __builtin_trap();
    if (ini.ReadInteger("System", "Language", -1) != static_cast<int>(size)) __builtin_trap();
    IniDocument again = IniDocument::Parse(ini.Bytes());
    if (again.ReadString("Param", "ModuleIP", "?") != value) __builtin_trap();
    // A write keeps the file's encoding (never two encodings in one file).
    if (again.Encoding() != ini.Encoding() || DetectEncoding(bytes) != ini.Encoding())
        __builtin_trap();
    return 0;
}
