// The windows' own small rules that are not an operation: the titles, the expand switch's
// text, the help lines of the log, which work modes use the destination fields, what the
// device list's copy items take, the order of a language switch, where a frame label sits on
// its group's frame, where a hint shows and what hides it, the About window's version text,
// which addresses each window opens and how the port list's first entry is replaced. Both
// toolkit windows (ui/, winui/) only apply what these return; texts come from the table they
// pass.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "present/texts.h"
#include "present/views.h"
#include "window/dpi_scale.h"

namespace brenik {

// The window's caption "<lang_Main_Title> V<version>"; the application title (the task-bar
// entry and the caption of message boxes).
std::string MainTitle(const Texts& texts, std::string_view version);
std::string ApplicationTitle(const Texts& texts);
// The download page of the current language ("Last version" in the Help menu).
std::string DownloadPage(const Texts& texts);

// The expand button's caption: what the next click does.
std::string_view ExpandSwitchKey(bool expanded);

// The help lines the log holds after every change of language, in order.
inline constexpr std::array<std::string_view, 6> kLogHelpKeys = {
    "lang_mmo_log_help1", "lang_mmo_log_help2", "lang_mmo_log_help3",
    "lang_mmo_log_help4", "lang_mmo_log_help5", "lang_mmo_log_help6"};
// Replaces the log with the help lines.
void ShowLogHelp(IViews& views, const Texts& texts);

// Whether the destination (IP and port) matters for a work mode chosen by the user: only for
// the two client modes ("UDP Mode", "TCP Client").
bool WorkModeUsesDestination(int workMode);

// The copy items of the device list: the selected row's MAC; every row's MAC separated by
// CR LF, without a line break after the last. Nothing when there is no such row.
std::optional<std::string> SelectedMacText(const IDeviceList& devices);
std::optional<std::string> AllMacsText(const IDeviceList& devices);

// The language menu item: the table's other language, then every text again, then the choice
// kept at once (not only when the window closes).
void SwitchLanguage(TLangList& table, const std::function<void()>& applyTexts,
                    const std::function<void()>& keepChoice);

// Group frames: the caption starts 8 pixels in, with 2 pixels of padding on each side, and a
// frame label sits 2 pixels right of it. Without a caption nothing breaks the frame line and
// no padding is drawn, so the label sits 2 pixels right of where a caption would start (10).
inline constexpr int kGroupCaptionLeft = 8;
inline constexpr int kGroupCaptionPad = 2;
inline constexpr int kFrameLabelGap = 2;
// The x (in the group) just right of a caption `textWidth` pixels wide (its font's pixels,
// already at `dpi`); the caption's left when it is empty.
int GroupCaptionRight(int textWidth, int dpi = kBaseDpi);
// The x (in the group) of a frame label after a caption `textWidth` pixels wide.
int FrameLabelLeft(int captionTextWidth, int dpi = kBaseDpi);

// A hint balloon's top-left corner, from the pointer.
inline constexpr int kHintOffsetX = 2;
inline constexpr int kHintOffsetY = 18;
// What the user does while a hint may show; each toolkit says which of its inputs is which.
enum class HintInput { Press, DoubleClick, Key, Wheel, Deactivate };
// A press, a key, the wheel or leaving the window hides the hint at once.
constexpr bool HidesHint(HintInput input) {
    switch (input) {
        case HintInput::Press:
        case HintInput::DoubleClick:
        case HintInput::Key:
        case HintInput::Wheel:
        case HintInput::Deactivate:
            return true;
    }
    return false;
}

// The About window's version label: " V" and the version text, the same in both languages.
std::string AboutVersionText(std::string_view version);
// The About window's website label opens web addresses only; the main window's menu items
// (the download page) web and mailto addresses.
inline constexpr bool kAboutWebsiteOpensMailto = false;
inline constexpr bool kMainWindowOpensMailto = true;

// The port list's first entry becomes `name` (added when the list is empty) and is selected;
// the other entries stay.
void SetFirstPortEntry(IComPortList& ports, const std::string& name);

}  // namespace brenik
