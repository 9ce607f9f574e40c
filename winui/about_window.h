// Tfrm_About on the Win32 API: the About window made from the description's About rows, with
// the version label, the web address label opened by the system's "open" action, and the
// picture (About.jpg beside the program or the built-in one) decoded by the window layer's JPEG
// decoder into a DIB section when the window is first shown. Hidden, never destroyed, by its OK
// button and its close box; shown modally over the main window.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace brenik::winui {

class TWinMainWindow;

class TWinAbout {
  public:
    TWinAbout() = default;
    ~TWinAbout();
    TWinAbout(const TWinAbout&) = delete;
    TWinAbout& operator=(const TWinAbout&) = delete;

    bool Create(HINSTANCE instance, HWND owner);
    // Texts, version label, and which picture (only its size is read now).
    void FormCreate();
    void ApplyAboutTexts();
    bool Showing() const { return hwnd_ != nullptr && IsWindowVisible(hwnd_); }
    void Raise();
    // Shows the window over its disabled owner until it is hidden.
    void ShowModal(TWinMainWindow& main);
    void Hide();
    HWND Handle() const { return hwnd_; }

  private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);
    HWND Control(const char* name) const;
    void MakePicture();
    bool SetPicture(const std::string& jpeg);

    HWND hwnd_ = nullptr, owner_ = nullptr;
    int dpi_ = 96;
    HFONT font_ = nullptr, linkFont_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    std::vector<HWND> controls_;  // by row of AboutControls()
    std::string pendingFile_;     // About.jpg, decoded when first shown
    bool pictureMade_ = false;
};

}  // namespace brenik::winui
