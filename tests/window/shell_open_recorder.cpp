// Stands in for the desktop's handler of a scheme in the shell-open test: writes the address it
// was started with (its second argument) in UTF-8 to the file named by its first.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>

#include "core/win32/wide.h"

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc < 3) return 2;
    const std::string address = brenik::win32::Narrow(argv[2]);
    std::FILE* out = _wfopen(argv[1], L"wb");
    if (out == nullptr) return 3;
    std::fwrite(address.data(), 1, address.size(), out);
    std::fclose(out);
    return 0;
}
