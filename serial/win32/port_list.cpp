// The serial ports of a Windows machine: the values of HKLM\HARDWARE\DEVICEMAP\SERIALCOMM in
// the registry's order, the key opened for reading only (the list needs no more, and the
// command-line tool runs without elevation).
#include "serial/port_list.h"

#include <windows.h>

#include <vector>

#include "core/win32/wide.h"

namespace brenik {

std::vector<std::string> ListComPorts(const std::string&, std::vector<std::string>* skipped) {
    std::vector<std::string> ports;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return ports;
    // Buffers as long as the key's longest value name and data: no name is too long.
    DWORD maxName = 0, maxData = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         &maxName, &maxData, nullptr, nullptr) != ERROR_SUCCESS) {
        RegCloseKey(key);
        return ports;
    }
    std::vector<wchar_t> name(maxName + 1);
    std::vector<wchar_t> data(maxData / sizeof(wchar_t) + 2);
    for (DWORD i = 0;; ++i) {
        DWORD nameLen = static_cast<DWORD>(name.size());
        DWORD dataBytes = static_cast<DWORD>((data.size() - 1) * sizeof(wchar_t));
        DWORD type = 0;
        const LONG r = RegEnumValueW(key, i, name.data(), &nameLen, nullptr, &type,
                                     reinterpret_cast<BYTE*>(data.data()), &dataBytes);
        if (r == ERROR_NO_MORE_ITEMS) break;
        if (r != ERROR_SUCCESS) continue;  // changed while listed
        if (type != REG_SZ) continue;
        std::wstring port(data.data(), dataBytes / sizeof(wchar_t));
        while (!port.empty() && port.back() == L'\0') port.pop_back();
        if (!port.empty()) ports.push_back(win32::Narrow(port));
    }
    RegCloseKey(key);
    return TidyPortNames(ports, skipped);
}

std::string ComDevicePath(const std::string& portName) {
    if (portName.empty()) return portName;
    // A name (COM12, CNCA0) is a device of the device folder; a path ("\\.\COM12",
    // "//./COM12", "\\?\COM40", "C:\x") is opened as given.
    if (portName.find_first_of("\\/:") != std::string::npos) return portName;
    return "\\\\.\\" + portName;
}

std::string PortPermissionAdvice(const std::string&) {
    return "another program may hold the port, or Windows refuses it to this user";
}

std::string NotSerialAdvice() {
    return "serial ports are named COM1, COM2, ...; 'brenikctl serial list' names them";
}

}  // namespace brenik
