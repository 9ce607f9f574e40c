// What a click or a choice of the user runs, for every toolkit: a button or the copy label
// runs its command and shows its error in a box, a "(?)" label shows its help text, a menu
// item runs its command with the error policy the description gives it, a click on a row of
// the device list reads that row. The toolkit windows only say which row was clicked.
#pragma once

#include "window/commands.h"
#include "window/description.h"
#include "window/main_control.h"

namespace brenik {

// How a menu item's error reaches the user: in a box, or swallowed.
ErrorPolicy MenuErrorPolicy(const MenuRow& row);

// A click on a button or click label of MainControls() (other kinds do nothing).
void ControlClicked(MainWindowControl& control, const ControlRow& row);
// A menu or popup item chosen (a check-mark item has inverted its mark before).
void MenuItemChosen(MainWindowControl& control, const MenuRow& row);
// A click on a row of the device list.
void DeviceRowClicked(MainWindowControl& control);

}  // namespace brenik
