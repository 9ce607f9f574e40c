// A program with the window's manifest, for the manifest test: its exit code is the major
// version of the common controls it got times 10 plus its DPI awareness (0 unaware, 1 the
// system's DPI, 2 per monitor).
#include <windows.h>

#include <commctrl.h>
#include <shlwapi.h>

namespace {

template <typename F>
F Function(const wchar_t* module, const char* name) {
    return reinterpret_cast<F>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(module), name)));
}

}  // namespace

int main() {
    InitCommonControls();
    // The loader took the manifest's common controls when the process's activation context
    // sends comctl32.dll to their assembly (Wine's version 6 says 5.81 in DllGetVersion).
    ACTCTX_SECTION_KEYED_DATA redirected{};
    redirected.cbSize = sizeof redirected;
    int controls = 0;
    if (FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION,
                                 L"comctl32.dll", &redirected)) {
        controls = 6;
    } else if (auto get = Function<HRESULT(CALLBACK*)(DLLVERSIONINFO*)>(L"comctl32.dll",
                                                                        "DllGetVersion")) {
        DLLVERSIONINFO v{};
        v.cbSize = sizeof v;
        if (SUCCEEDED(get(&v))) controls = static_cast<int>(v.dwMajorVersion);
    }
    // Newer systems say per monitor or system; older ones only whether the process is aware.
    int awareness = IsProcessDPIAware() ? 1 : 0;
    using Context = HANDLE;
    auto thread = Function<Context(WINAPI*)()>(L"user32.dll", "GetThreadDpiAwarenessContext");
    auto of = Function<int(WINAPI*)(Context)>(L"user32.dll", "GetAwarenessFromDpiAwarenessContext");
    if (thread != nullptr && of != nullptr) awareness = of(thread());
    return controls * 10 + awareness;
}
