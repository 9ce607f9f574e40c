// Tfrm_About on the Win32 API: the About window made from the description's About rows, with
// the version label, the web address label opened by the system's "open" action, and the
// picture (About.jpg beside the program or the built-in one) decoded by the window layer's JPEG
// decoder into a DIB section when the window is first shown. Made when it is first shown (the
// start of the program does not wait for it); then hidden, never destroyed, by its OK button and
// its close box; shown modally over the main window.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "winui/window_base.h"

namespace brenik::winui {

// Runs the owner's messages while `going()` says so (the owner's nested loop).
using ModalLoop = std::function<void(const std::function<bool()>& going)>;

class Tfrm_About : public TWindowBase {
  public:
    Tfrm_About() = default;
    ~Tfrm_About() override;

    // Where the window will be made, and its owner; nothing is made yet.
    void Prepare(HINSTANCE instance, HWND owner);
    // The texts of the current language (once the window is made).
    void ApplyAboutTexts();
    bool Showing() const { return hwnd_ != nullptr && IsWindowVisible(hwnd_); }
    void Raise();
    // Shows the window over its disabled owner until it is hidden, in the owner's loop.
    void ShowModal(const ModalLoop& loop);
    void Hide();

  private:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Makes the window once: its controls, texts, version label, and which picture (only its
    // size is read then). False when it could not be made.
    bool Make();
    void FitLabels();
    HWND Control(const char* name) const;
    void MakePicture();
    bool SetPicture(const std::string& jpeg);

    HINSTANCE instance_ = nullptr;
    bool makeTried_ = false;
    HWND owner_ = nullptr;
    int dpi_ = 96;
    HFONT font_ = nullptr, linkFont_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    std::vector<HWND> controls_;  // by row of AboutControls()
    std::string pendingFile_;     // About.jpg, decoded when first shown
    bool pictureMade_ = false;
};

}  // namespace brenik::winui
