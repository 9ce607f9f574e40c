/*
 * Turns each control kind of the window description into the Win32 class, styles and created
 * height of its window. Every control starts as a plain STATIC child with no extended style and
 * the height of its rectangle, and is visible only when asked.
 */
#include "winui/control_class.h"

#include <commctrl.h>

#include "window/dpi_scale.h"

namespace brenik::winui {

ControlClass ControlClassOf(const ControlRow& row, const Rect& r, bool visible, int dpi) {
    ControlClass c{L"STATIC", WS_CHILD | (visible ? WS_VISIBLE : 0u), 0, r.height};
    switch (row.kind) {
        case ControlKind::Group:
            c.className = L"BUTTON";
            // A group box overlaps the controls inside it; clipping siblings keeps it from
            // painting over them.
            c.style |= BS_GROUPBOX | WS_CLIPSIBLINGS;
            break;
        case ControlKind::Label:
            // SS_NOPREFIX shows an ampersand as it is; SS_CENTERIMAGE centres a single line
            // vertically.
            c.style |= SS_NOPREFIX | SS_CENTERIMAGE |
                       (row.extra.align == Align::Right    ? SS_RIGHT
                        : row.extra.align == Align::Center ? SS_CENTER
                                                           : SS_LEFT);
            break;
        case ControlKind::ClickLabel:
            // SS_NOTIFY makes the label send STN_CLICKED to its parent.
            c.style |= SS_NOTIFY | SS_NOPREFIX | SS_LEFT;
            break;
        case ControlKind::Edit:
            c.className = L"EDIT";
            // ES_AUTOHSCROLL lets the text run past the box's width.
            c.style |= WS_TABSTOP | ES_AUTOHSCROLL;
            c.exStyle |= WS_EX_CLIENTEDGE;
            break;
        case ControlKind::Combo:
        case ControlKind::PortCombo:
            c.className = L"COMBOBOX";
            c.style |= WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
            // 200 pixels more, scaled to `dpi`, become the open list's room.
            c.height = r.height + ScalePixels(200, dpi);
            break;
        case ControlKind::Check:
            c.className = L"BUTTON";
            c.style |= WS_TABSTOP | BS_AUTOCHECKBOX;
            break;
        case ControlKind::Button:
            c.className = L"BUTTON";
            c.style |= WS_TABSTOP | BS_PUSHBUTTON;
            break;
        case ControlKind::TextView:
            c.className = L"EDIT";
            // Written by the program, but the user may type into it too (as in every window).
            c.style |= WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
            c.exStyle |= WS_EX_CLIENTEDGE;
            break;
        case ControlKind::DeviceList:
            c.className = WC_LISTVIEWW;
            // A virtual list: the rows live in TDeviceListView (winui/view_adapters.h).
            c.style |= WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                       LVS_NOSORTHEADER | LVS_OWNERDATA;
            c.exStyle |= WS_EX_CLIENTEDGE;
            break;
    }
    return c;
}

}  // namespace brenik::winui
