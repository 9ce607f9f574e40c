/*
 * Turns a user's click or choice into a MainWindowControl call. Buttons and click labels run their
 * command with errors shown in a box, a click label with no command shows its help key, menu items
 * run with their row's policy, and a device-row click runs Command::NetRead.
 */
#include "window/user_actions.h"

namespace brenik {

ErrorPolicy MenuErrorPolicy(const MenuRow& row) {
    return row.extra.reportsErrors ? ErrorPolicy::Box : ErrorPolicy::Swallow;
}

void ControlClicked(MainWindowControl& control, const ControlRow& row) {
    if (row.kind != ControlKind::Button && row.kind != ControlKind::ClickLabel) return;
    // A command wins: a click label that has both a command and a help key runs the command and
    // never shows the help.
    if (row.extra.command) {
        control.RunFromUser(*row.extra.command, ErrorPolicy::Box);
    } else if (row.kind == ControlKind::ClickLabel && row.extra.helpKey != nullptr) {
        control.ShowHelp(row.extra.helpKey);
    }
}

void MenuItemChosen(MainWindowControl& control, const MenuRow& row) {
    if (row.kind != MenuKind::Item || !row.command) return;
    control.RunFromUser(*row.command, MenuErrorPolicy(row));
}

void DeviceRowClicked(MainWindowControl& control) {
    control.RunFromUser(Command::NetRead, ErrorPolicy::Box);
}

}  // namespace brenik
