// Stands for a running brenik-setup.exe in the installer test: holds the single-copy guard's
// named mapping until told to stop.
//   guard_holder.exe READY_FILE STOP_FILE
// Creates the mapping, then READY_FILE, and ends when STOP_FILE exists (or after two minutes).
#include <windows.h>

#include <string>

#include "core/instance_guard.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    const std::string guid = brenik::kInstanceGuardGuid;
    const std::wstring name(guid.begin(), guid.end());
    HANDLE mapping =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, name.c_str());
    if (mapping == nullptr) return 1;
    HANDLE ready = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready == INVALID_HANDLE_VALUE) return 1;
    CloseHandle(ready);
    for (int i = 0; i < 2400 && GetFileAttributesW(argv[2]) == INVALID_FILE_ATTRIBUTES; ++i) {
        Sleep(50);
    }
    CloseHandle(mapping);
    return 0;
}
