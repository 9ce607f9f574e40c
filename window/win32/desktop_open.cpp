#include "window/win32/desktop_open.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include "core/win32/wide.h"

namespace brenik {

bool OpenWithShell(const std::string& address) {
    // Handlers may be shell extensions, which need COM on this thread: set up here unless the
    // thread already has it (in whichever model), and released again.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const std::wstring wide = win32::Widen(address);
    const HINSTANCE result =
        ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    if (SUCCEEDED(com)) CoUninitialize();
    // Values above 32 mean success.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace brenik
