// What every window of the Win32 program has: its class registered with one window procedure
// that hands each message to the object the window was made for (from the moment
// CreateWindowEx returned), and the hand cursor over the labels that take clicks.
#pragma once

#include <windows.h>

namespace brenik::winui {

class TWindowBase {
  public:
    TWindowBase() = default;
    virtual ~TWindowBase() = default;
    TWindowBase(const TWindowBase&) = delete;
    TWindowBase& operator=(const TWindowBase&) = delete;

    HWND Handle() const { return hwnd_; }

  protected:
    // Registers `className` (again: no change) with the common procedure, the arrow cursor and
    // the dialog colour; `icon` may be null.
    static void RegisterWindowClass(HINSTANCE instance, const wchar_t* className, HICON icon);
    // Makes the window of a registered class at the system's default place; false when the
    // system refused.
    bool CreateBase(DWORD exStyle, const wchar_t* className, const wchar_t* title, DWORD style,
                    int width, int height, HWND owner, HMENU menu, HINSTANCE instance);
    // A message of the window; what the window does not handle goes to DefWindowProcW.
    virtual LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) = 0;

    HWND hwnd_ = nullptr;

  private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
};

// WM_SETCURSOR over a label that takes clicks: the hand. Returns the message's result.
LRESULT ShowHandCursor();

// The subclass of a window of the program's own besides the main and About windows (a
// drop-down list, the hint balloon): it is closed only with the window that owns it. A
// WM_CLOSE sent to every window of the program (taskkill) would otherwise destroy a drop-down
// list, and with it the choice the main window saves when it closes.
LRESULT CALLBACK KeepOnCloseProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                 DWORD_PTR data);

}  // namespace brenik::winui
