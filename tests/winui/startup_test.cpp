// The program's start on Windows when the main window cannot be made: a control the system
// refuses (refused here by a hook of the test on window creation) ends the start with a message
// box naming it and exit status 1, not with an abort. By then the main window was already in the
// single-copy guard's block (it is registered before its controls are made).
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "winui/control_ids.h"
#include "winui/startup.h"
#include "winui/view_adapters.h"

using namespace brenik;

namespace {

INT_PTR g_refusedId = 0;
// What the guard's block held when the control was refused, and that window's class then.
HWND g_registered = nullptr;
std::wstring g_registeredClass;

// The window handle in the single-copy guard's block, or null.
HWND RegisteredWindow() {
    HANDLE block =
        OpenFileMappingW(FILE_MAP_READ, FALSE, L"{C2788084-01D4-4742-82A1-5756432E5EBE}");
    if (block == nullptr) return nullptr;
    HWND window = nullptr;
    if (const void* view = MapViewOfFile(block, FILE_MAP_READ, 0, 0, 0)) {
        window = reinterpret_cast<HWND>(static_cast<INT_PTR>(*static_cast<const LONG*>(view)));
        UnmapViewOfFile(view);
    }
    CloseHandle(block);
    return window;
}
const wchar_t* g_refusedParent = nullptr;  // the class of its parent

// Refuses the creation of the child window with the identifier g_refusedId in a window of the
// class g_refusedParent (a message box's controls have identifiers of their own).
LRESULT CALLBACK RefuseOneControl(int code, WPARAM wp, LPARAM lp) {
    if (code == HCBT_CREATEWND) {
        const CREATESTRUCTW* cs = reinterpret_cast<CBT_CREATEWNDW*>(lp)->lpcs;
        wchar_t parent[64] = {};
        if (cs->hwndParent != nullptr) GetClassNameW(cs->hwndParent, parent, 64);
        if ((cs->style & WS_CHILD) != 0 && reinterpret_cast<INT_PTR>(cs->hMenu) == g_refusedId &&
            lstrcmpiW(parent, g_refusedParent) == 0) {
            g_registered = RegisteredWindow();
            wchar_t cls[64] = {};
            if (g_registered != nullptr) GetClassNameW(g_registered, cls, 64);
            g_registeredClass = cls;
            return 1;
        }
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

struct FoundBox {
    HWND box = nullptr;
};
BOOL CALLBACK FindBox(HWND h, LPARAM lp) {
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    wchar_t cls[16] = {};
    GetClassNameW(h, cls, 16);
    if (pid != GetCurrentProcessId() || std::wstring(cls) != L"#32770" || !IsWindowVisible(h))
        return TRUE;
    reinterpret_cast<FoundBox*>(lp)->box = h;
    return FALSE;
}
BOOL CALLBACK CollectStatic(HWND h, LPARAM lp) {
    wchar_t cls[16] = {};
    GetClassNameW(h, cls, 16);
    if (lstrcmpiW(cls, L"Static") == 0)
        *reinterpret_cast<std::wstring*>(lp) += winui::WindowTextOf(h);
    return TRUE;
}

}  // namespace

TEST(Startup, ControlThatCannotBeMadeIsSaidAndEndsWithStatusOne) {
    g_refusedId = winui::MainControlId("btn_NetScan");
    ASSERT_NE(g_refusedId, 0);
    g_refusedParent = L"STATIC";  // the probe's
    HHOOK hook = SetWindowsHookExW(WH_CBT, RefuseOneControl, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    // The start must stop before its creation steps (which open the network): the refusal
    // has to work here first.
    HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    HWND probe =
        CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, parent,
                        reinterpret_cast<HMENU>(g_refusedId), GetModuleHandleW(nullptr), nullptr);
    DestroyWindow(parent);
    g_refusedParent = winui::kMainWindowClass;
    if (probe != nullptr) {
        UnhookWindowsHookEx(hook);
        GTEST_SKIP() << "this system does not let a hook refuse a window";
    }

    std::wstring said;
    std::atomic<bool> done{false};
    std::thread answer([&] {
        while (!done.load()) {
            FoundBox found;
            EnumWindows(FindBox, reinterpret_cast<LPARAM>(&found));
            if (found.box != nullptr) {
                for (int i = 0; i < 100 && said.empty(); ++i) {
                    Sleep(20);
                    EnumChildWindows(found.box, CollectStatic, reinterpret_cast<LPARAM>(&said));
                }
                PostMessageW(found.box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                return;
            }
            Sleep(20);
        }
    });
    const int status = winui::RunBrenikSetup(GetModuleHandleW(nullptr));
    done = true;
    answer.join();
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(status, 1);
    // The main window was registered with the guard before its controls were made.
    EXPECT_EQ(g_registeredClass, winui::kMainWindowClass);
    EXPECT_FALSE(IsWindow(g_registered)) << "the half-made window is gone";
    const std::string text = winui::Utf8(said);
    EXPECT_NE(text.find("could not be created"), std::string::npos) << text;
    EXPECT_NE(text.find("btn_NetScan"), std::string::npos) << text;
}
