/*
 * Shows a control's hint in a tracking balloon once the pointer has rested on it for
 * kHintWakeUpDelayMs, and hides it after the hide pause, on the inputs HidesHint picks, or when
 * the pointer leaves the control. The window feeds its messages to Track and its timers to
 * OnTimer; both timers belong to the owner window. target_ is the row under the pointer (-1 for
 * none), visible_ says whether the balloon is up, and shown_ says whether hints are on at all. The
 * tooltip window is only made by the first ShowPending that gets past its checks.
 */
#include "winui/hint_balloon.h"

#include <commctrl.h>
#include <uxtheme.h>

#include <algorithm>
#include <optional>

#include "window/dpi_scale.h"
#include "window/window_rules.h"
#include "winui/window_base.h"

namespace brenik::winui {

namespace {

// The single tool, identified by the owner window and uId 1; every tooltip message names it this
// way.
TOOLINFOW TheTool(HWND owner) {
    TOOLINFOW ti{};
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    ti.hwnd = owner;
    ti.uId = 1;
    return ti;
}

// The inputs that hide a shown hint (window/window_rules.h), in window messages.
std::optional<HintInput> AsHintInput(UINT message) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            return HintInput::Press;
        case WM_LBUTTONDBLCLK:
            return HintInput::DoubleClick;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            return HintInput::Key;
        case WM_MOUSEWHEEL:
            return HintInput::Wheel;
        default:
            return std::nullopt;
    }
}

}  // namespace

// The balloon is filled with the highlight-text colour with letters in the info-text colour
// (the classic look, so that the colours apply). Made when the first hint shows: the start of
// the program does not wait for it.
void THintBalloons::Make() {
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                               WS_POPUP | TTS_BALLOON | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner_, nullptr,
                               instance_, nullptr);
    if (tooltip_ == nullptr) return;
    SetWindowSubclass(tooltip_, KeepOnCloseProc, 1, 0);
    SetWindowTheme(tooltip_, L"", L"");
    ApplyDpi();
    SendMessageW(tooltip_, TTM_SETTIPBKCOLOR, GetSysColor(COLOR_HIGHLIGHTTEXT), 0);
    SendMessageW(tooltip_, TTM_SETTIPTEXTCOLOR, GetSysColor(COLOR_INFOTEXT), 0);
    TOOLINFOW ti = TheTool(owner_);
    // A tracking tool at absolute position: it shows only when activated, at the point
    // TTM_TRACKPOSITION gives.
    ti.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    // A single space until ShowPending sets the hint's real text.
    ti.lpszText = const_cast<wchar_t*>(L" ");
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

void THintBalloons::ApplyDpi() {
    if (tooltip_ == nullptr) return;
    SendMessageW(tooltip_, WM_SETFONT, reinterpret_cast<WPARAM>(layout_.Fonts().hint), FALSE);
    // The maximum width makes the tooltip wrap long hints onto several lines.
    SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, ScalePixels(kHintTextWidth, layout_.Dpi()));
}

// The row of `window` from layout_.RowOf, or -1 when it is out of range of texts_ or its hint is
// empty, so a control without a hint counts as no target.
int THintBalloons::Owner(HWND window) const {
    const int row = layout_.RowOf(window, owner_);
    return row >= 0 && static_cast<std::size_t>(row) < texts_.size() &&
                   !texts_[static_cast<std::size_t>(row)].empty()
               ? row
               : -1;
}

void THintBalloons::Hide() {
    // Both timers go, so a pending show or hide cannot fire after the balloon is hidden.
    KillTimer(owner_, kWakeTimer);
    KillTimer(owner_, kHideTimer);
    if (visible_ && tooltip_ != nullptr) {
        TOOLINFOW ti = TheTool(owner_);
        SendMessageW(tooltip_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
    }
    visible_ = false;
}

void THintBalloons::ShowPending() {
    KillTimer(owner_, kWakeTimer);
    if (!shown_ || target_ < 0) return;
    if (tooltip_ == nullptr) Make();
    if (tooltip_ == nullptr) return;
    POINT p{};
    GetCursorPos(&p);
    // The pointer may have moved since the timer was set: the balloon shows only if the window now
    // under the cursor still maps to target_.
    if (Owner(WindowFromPoint(p)) != target_) return;
    TOOLINFOW ti = TheTool(owner_);
    ti.lpszText = const_cast<wchar_t*>(texts_[static_cast<std::size_t>(target_)].c_str());
    SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
    const int dpi = layout_.Dpi();
    // The balloon sits below and right of the pointer, by offsets scaled to the current dpi.
    SendMessageW(
        tooltip_, TTM_TRACKPOSITION, 0,
        MAKELPARAM(p.x + ScalePixels(kHintOffsetX, dpi), p.y + ScalePixels(kHintOffsetY, dpi)));
    SendMessageW(tooltip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
    visible_ = true;
    // The pause is at least 1 ms before the cast, so a zero or negative pause (for example -5)
    // becomes 1 instead of wrapping to a huge UINT.
    SetTimer(owner_, kHideTimer, static_cast<UINT>(std::max(hidePauseMs_, 1)), nullptr);
}

void THintBalloons::Track(const MSG& msg) {
    // Hiding inputs end here whether or not HidesHint hides on them; none of them reaches the
    // mouse cases.
    if (const auto input = AsHintInput(msg.message)) {
        if (HidesHint(*input)) Hide();
        return;
    }
    switch (msg.message) {
        case WM_MOUSEMOVE: {
            // A control with a hint under the resting pointer shows it after the wake-up delay;
            // moving onto another control starts over.
            const int owner = Owner(msg.hwnd);
            if (owner == target_) {
                // Still moving on the control: the delay counts from when it rests.
                if (owner >= 0 && shown_ && !visible_)
                    SetTimer(owner_, kWakeTimer, kHintWakeUpDelayMs, nullptr);
                return;
            }
            Hide();
            target_ = owner;
            if (owner < 0 || !shown_) return;
            // WM_MOUSELEAVE is asked for on this control, so leaving it hides the hint even when
            // the next window sends no move message.
            TRACKMOUSEEVENT leave{sizeof leave, TME_LEAVE, msg.hwnd, 0};
            TrackMouseEvent(&leave);
            SetTimer(owner_, kWakeTimer, kHintWakeUpDelayMs, nullptr);
            return;
        }
        case WM_MOUSELEAVE: {
            POINT p{};
            GetCursorPos(&p);
            // A leave onto another window of the same row keeps the hint.
            if (target_ >= 0 && Owner(WindowFromPoint(p)) != target_) {
                Hide();
                target_ = -1;
            }
            return;
        }
        default:
            return;
    }
}

// True when the timer was one of the balloon's; any other timer is left to the caller.
bool THintBalloons::OnTimer(UINT_PTR id) {
    if (id == kWakeTimer) {
        ShowPending();
        return true;
    }
    if (id == kHideTimer) {
        Hide();
        return true;
    }
    return false;
}

void THintBalloons::SetShown(bool shown, int hidePauseMs) {
    shown_ = shown;
    hidePauseMs_ = hidePauseMs;
    // Turning hints off hides any balloon now; target_ stays as it was.
    if (!shown) Hide();
}

}  // namespace brenik::winui
