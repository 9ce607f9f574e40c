// The main window's commands: every button, menu item, popup item and the copy label runs one
// of them through Tfrm_Main::Run. The layout tables (ui/main_layout.*) say which control runs
// which command.
#pragma once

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

}  // namespace brenik
