// Balloon hints for the controls of the Win32 main window: the control (row) whose hint the
// pointer is over shows it after the wake-up delay, in a balloon of the hint font at most
// 200 pixels of text wide, at the hint offset from the pointer (window/window_rules.h); it
// goes after the hide pause, by the inputs that hide a hint, or when the pointer leaves. One
// tracked tool the window shows and hides itself, so that a hint can stay longer than a
// tooltip's own 16-bit delays allow.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "settings/settings.h"
#include "window/description.h"
#include "winui/main_layout.h"

namespace brenik::winui {

class THintBalloons {
  public:
    // The hint's timers of the owner window: the pointer has rested; the hint has been up for
    // its time.
    static constexpr UINT_PTR kWakeTimer = 3;
    static constexpr UINT_PTR kHideTimer = 4;

    THintBalloons(HWND owner, HINSTANCE instance, const TMainLayout& layout)
        : owner_(owner), instance_(instance), layout_(layout) {}
    THintBalloons(const THintBalloons&) = delete;
    THintBalloons& operator=(const THintBalloons&) = delete;

    // The hint of each control, by row (empty: none).
    std::vector<std::wstring>& Texts() { return texts_; }
    // One message of any loop of the window.
    void Track(const MSG& msg);
    // The owner's timer `id`; false when it is not a hint's.
    bool OnTimer(UINT_PTR id);
    void SetShown(bool shown, int hidePauseMs);
    void Hide();
    // The hint font and width at the layout's new density.
    void ApplyDpi();

  private:
    void Make();
    void ShowPending();
    // The row whose hint `window` shows, or -1.
    int Owner(HWND window) const;

    HWND owner_;
    HINSTANCE instance_;
    const TMainLayout& layout_;
    HWND tooltip_ = nullptr;
    bool shown_ = true;
    bool visible_ = false;
    int target_ = -1;
    int hidePauseMs_ = kHintHidePauseMs;
    std::vector<std::wstring> texts_;
};

}  // namespace brenik::winui
