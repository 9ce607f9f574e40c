/*
 * Registers the shared window procedure, creates each window with its object as the creation
 * parameter, and routes messages to that object's OnMessage. On WM_NCCREATE, Procedure stores
 * lpCreateParams in GWLP_USERDATA and reads the object back from there for every message. Until
 * CreateBase has set hwnd_, messages go to DefWindowProcW.
 */
#include "winui/window_base.h"

#include <commctrl.h>

namespace brenik::winui {

void TWindowBase::RegisterWindowClass(HINSTANCE instance, const wchar_t* className, HICON icon) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Procedure;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hIcon = icon;
    // COLOR_BTNFACE + 1 is how a class background names a system colour instead of a brush handle.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = className;
    RegisterClassExW(&wc);
}

bool TWindowBase::CreateBase(DWORD exStyle, const wchar_t* className, const wchar_t* title,
                             DWORD style, int width, int height, HWND owner, HMENU menu,
                             HINSTANCE instance) {
    hwnd_ = CreateWindowExW(exStyle, className, title, style, CW_USEDEFAULT, CW_USEDEFAULT, width,
                            height, owner, menu, instance, this);
    return hwnd_ != nullptr;
}

LRESULT CALLBACK TWindowBase::Procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<TWindowBase*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Messages before WM_NCCREATE, and those sent while CreateWindowExW is still running (hwnd_
    // not yet set), reach DefWindowProcW.
    if (self == nullptr || self->hwnd_ == nullptr) return DefWindowProcW(hwnd, msg, wParam, lParam);
    return self->OnMessage(msg, wParam, lParam);
}

LRESULT ShowHandCursor() {
    SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND)));
    // TRUE tells the system that the cursor was set, so it does not put back the class cursor.
    return TRUE;
}

LRESULT CALLBACK KeepOnCloseProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                 DWORD_PTR) {
    // WM_CLOSE is swallowed, so the window is destroyed only together with its owner.
    if (msg == WM_CLOSE) return 0;
    // The subclass removes itself at WM_NCDESTROY, the last message the window receives.
    if (msg == WM_NCDESTROY) RemoveWindowSubclass(window, KeepOnCloseProc, id);
    return DefSubclassProc(window, msg, wParam, lParam);
}

}  // namespace brenik::winui
