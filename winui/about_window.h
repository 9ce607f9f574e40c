// Tfrm_About on the Win32 API: the About window made from the description's About rows, with
// the version label, the web address label opened by the system's "open" action, and the
// picture (About.jpg beside the program or the built-in one) decoded by the window layer's JPEG
// decoder into a DIB section when the window is first shown. Made when it is first shown (the
// start of the program does not wait for it); then hidden, never destroyed, by its OK button and
// its close box; shown modally over the main window.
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

    // Where the window will be made, and its owner; nothing is made yet.
    void Prepare(HINSTANCE instance, HWND owner);
    // The texts of the current language (once the window is made).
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
    // Makes the window once: its controls, texts, version label, and which picture (only its
    // size is read then). False when it could not be made.
    bool Make();
    void FitLabels();
    HWND Control(const char* name) const;
    void MakePicture();
    bool SetPicture(const std::string& jpeg);

    HINSTANCE instance_ = nullptr;
    bool makeTried_ = false;
    HWND hwnd_ = nullptr, owner_ = nullptr;
    int dpi_ = 96;
    HFONT font_ = nullptr, linkFont_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    std::vector<HWND> controls_;  // by row of AboutControls()
    std::string pendingFile_;     // About.jpg, decoded when first shown
    bool pictureMade_ = false;
};

}  // namespace brenik::winui
