// Stands for a running brenik-setup.exe in the installer test: takes the single-copy guard the
// window takes and holds it until told to stop.
//   guard_holder.exe READY_FILE STOP_FILE
// Takes the guard, then creates READY_FILE, and ends when STOP_FILE exists (or after two
// minutes).
#include <windows.h>

#include "core/instance_guard.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    brenik::InstanceGuard guard("", "");
    if (guard.Acquire(0) != brenik::InstanceGuard::Outcome::First) return 1;
    HANDLE ready = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready == INVALID_HANDLE_VALUE) return 1;
    CloseHandle(ready);
    for (int i = 0; i < 2400 && GetFileAttributesW(argv[2]) == INVALID_FILE_ATTRIBUTES; ++i) {
        Sleep(50);
    }
    return 0;
}
