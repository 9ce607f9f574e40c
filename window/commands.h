// The main window's commands: every button, menu item, popup item and the copy label runs one
// of them through MainWindowControl::Run (window/main_control.h). The window's description says
// which control runs which command; this table says what follows each and how its errors end.
#pragma once

#include <iterator>

namespace brenik {

enum class Command {
    // The buttons, the visible and the hidden ones (grp_Hide); each leaves the focus in the log.
    NetScan,       // btn_NetScan
    NetSet,        // btn_NetSet
    NetRead,       // btn_NetRead (also a click on a row of the device list)
    NetDefault,    // btn_NetDefault
    ComRead,       // btn_ComRead
    ComSet,        // btn_ComSet
    OpenCom,       // btn_OpenCom
    CloseCom,      // btn_CloseCom
    More,          // btn_More, the expand switch
    SaveSettings,  // btn_Ini
    // The other commands of the menus, the popup and the copy label.
    LoadDefaults,
    Quit,
    RefreshLocalIps,
    SwitchLanguage,
    About,
    LastVersion,
    RealTimeHelp,
    CopyMac,
    CopyAllMacs,
    CopyHex,
};

// Where the keyboard focus goes after a command that ran to its end: the buttons' commands
// give it to the log (a network read without a selected row and a serial command whose window
// went away end early and leave it); the other commands leave it where it is.
enum class FocusAfter { Log, Keep };
// How an error a command raises ends: in an error box (buttons, the list's popup, the copy
// label, a click on a row) or swallowed without a word (the main menu's items).
enum class ErrorPolicy { Box, Swallow };

struct CommandRow {
    Command command;
    FocusAfter focus;
};
// Every command once, in the order of the enumeration.
inline constexpr CommandRow kCommandTable[] = {
    {Command::NetScan, FocusAfter::Log},
    {Command::NetSet, FocusAfter::Log},
    {Command::NetRead, FocusAfter::Log},
    {Command::NetDefault, FocusAfter::Log},
    {Command::ComRead, FocusAfter::Log},
    {Command::ComSet, FocusAfter::Log},
    {Command::OpenCom, FocusAfter::Log},
    {Command::CloseCom, FocusAfter::Log},
    {Command::More, FocusAfter::Log},
    {Command::SaveSettings, FocusAfter::Log},
    {Command::LoadDefaults, FocusAfter::Keep},
    {Command::Quit, FocusAfter::Keep},
    {Command::RefreshLocalIps, FocusAfter::Keep},
    {Command::SwitchLanguage, FocusAfter::Keep},
    {Command::About, FocusAfter::Keep},
    {Command::LastVersion, FocusAfter::Keep},
    {Command::RealTimeHelp, FocusAfter::Keep},
    {Command::CopyMac, FocusAfter::Keep},
    {Command::CopyAllMacs, FocusAfter::Keep},
    {Command::CopyHex, FocusAfter::Keep},
};
constexpr FocusAfter FocusAfterOf(Command c) {
    return kCommandTable[static_cast<int>(c)].focus;
}
static_assert([] {
    for (int i = 0; i < static_cast<int>(std::size(kCommandTable)); ++i)
        if (static_cast<int>(kCommandTable[i].command) != i) return false;
    return true;
}());

}  // namespace brenik
