// The main window's own small rules that are not an operation: its titles, the expand
// switch's text, the help lines of the log, which work modes use the destination fields, what
// the device list's copy items take and the order of a language switch. The window (ui/) only
// applies what these return; texts come from the table it passes.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "present/texts.h"
#include "present/views.h"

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

}  // namespace brenik
