// The serial ports of a Windows machine: the values of HKLM\HARDWARE\DEVICEMAP\SERIALCOMM in
// the registry's order, the key opened for reading only (the list needs no more, and the
// command-line tool runs without elevation).
#include "serial/port_list.h"

#include <windows.h>

#include "core/win32/wide.h"

namespace brenik {

std::vector<std::string> ListComPorts(const std::string&) {
    std::vector<std::string> ports;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return ports;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameLen = 256;
        wchar_t data[256] = {};
        DWORD dataBytes = sizeof data - sizeof(wchar_t);  // room for a missing terminator
        DWORD type = 0;
        const LONG r = RegEnumValueW(key, i, name, &nameLen, nullptr, &type,
                                     reinterpret_cast<BYTE*>(data), &dataBytes);
        if (r == ERROR_NO_MORE_ITEMS) break;
        if (r != ERROR_SUCCESS) continue;  // a value too long for a port name
        if (type != REG_SZ) continue;
        std::wstring port(data, dataBytes / sizeof(wchar_t));
        while (!port.empty() && port.back() == L'\0') port.pop_back();
        if (!port.empty()) ports.push_back(win32::Narrow(port));
    }
    RegCloseKey(key);
    return ports;
}

std::string ComDevicePath(const std::string& portName) {
    if (portName.empty()) return portName;
    // "\\.\COM12" and "//./COM12" are device paths already.
    if (portName.rfind("\\\\.\\", 0) == 0 || portName.rfind("//./", 0) == 0) return portName;
    return "\\\\.\\" + portName;
}

std::string PortPermissionAdvice(const std::string&) {
    return "another program may hold the port, or Windows refuses it to this user";
}

std::string NotSerialAdvice() {
    return "serial ports are named COM1, COM2, ...; 'brenikctl serial list' names them";
}

}  // namespace brenik
