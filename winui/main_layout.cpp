/*
 * Builds the main window's menus and controls from the description tables and keeps them placed at
 * the window's density. BuildMenus runs first and records where each menu item sits. BuildControls
 * resolves each row's outermost group and text rows, computes scaled rectangles, then creates
 * every control through NewControl, which ends in PlaceControl. ChangeDpi and ApplyTexts later
 * reuse the same places, fonts and PlaceControl, followed by PlaceFrameLabels, because frame
 * labels depend on their groups' caption widths.
 */
#include "winui/main_layout.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "window/dpi_scale.h"
#include "window/window_rules.h"
#include "winui/control_class.h"
#include "winui/control_ids.h"
#include "winui/key_filter.h"
#include "winui/view_adapters.h"
#include "winui/window_base.h"

namespace brenik::winui {

namespace {

// Converts a view by way of a std::string copy, the form Wide is called with.
std::wstring WideView(std::string_view s) {
    return Wide(std::string(s));
}

// Moving the mouse over the device list gives it the keyboard focus.
LRESULT CALLBACK DeviceListProc(HWND list, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                DWORD_PTR) {
    // Focus is set only when the list lacks it, not on every move.
    if (msg == WM_MOUSEMOVE && GetFocus() != list) SetFocus(list);
    if (msg == WM_NCDESTROY) RemoveWindowSubclass(list, DeviceListProc, id);
    return DefSubclassProc(list, msg, wParam, lParam);
}

// A multi-line edit inside a window that handles dialog keys posts WM_CLOSE to its parent on
// Esc: the text views keep Esc to themselves, so that Esc never closes the main window.
LRESULT CALLBACK TextViewProc(HWND view, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                              DWORD_PTR) {
    if ((msg == WM_KEYDOWN || msg == WM_CHAR) && wParam == VK_ESCAPE) return 0;
    if (msg == WM_NCDESTROY) RemoveWindowSubclass(view, TextViewProc, id);
    return DefSubclassProc(view, msg, wParam, lParam);
}

// Linear search by name; rows with no name are skipped, the first match wins, and -1 means not
// found.
int MenuIndex(std::string_view name) {
    const auto rows = MainMenus();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].name != nullptr && name == rows[i].name) return static_cast<int>(i);
    return -1;
}

}  // namespace

TMainLayout::~TMainLayout() {
    // The popup belongs to no window; the bar goes with the main window.
    if (popup_ != nullptr) DestroyMenu(popup_);
}

// A single pass: menuOf finds only menus already made, so a parent row must come before the rows
// it holds. The name "mm1" stands for the bar itself.
HMENU TMainLayout::BuildMenus() {
    menuBar_ = CreateMenu();
    const auto rows = MainMenus();
    menuPlaces_.assign(rows.size(), {});
    std::vector<HMENU> menus(rows.size(), nullptr);
    auto menuOf = [&](const char* name) -> HMENU {
        if (name == nullptr) return nullptr;
        if (std::string_view(name) == "mm1") return menuBar_;
        const int i = MenuIndex(name);
        return i >= 0 ? menus[static_cast<std::size_t>(i)] : nullptr;
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const MenuRow& row = rows[i];
        HMENU parent = menuOf(row.parent);
        switch (row.kind) {
            case MenuKind::Menu:
                menus[i] = CreatePopupMenu();
                AppendMenuW(parent, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(menus[i]),
                            Wide(row.name).c_str());
                // The position is the index just appended; for example, the third entry of a menu
                // gets 2. ApplyTexts renames items by this position.
                menuPlaces_[i] = {parent, GetMenuItemCount(parent) - 1};
                break;
            case MenuKind::Popup:
                menus[i] = popup_ = CreatePopupMenu();
                break;
            case MenuKind::Separator:
                // A separator with no parent is dropped, and its place stays empty.
                if (parent != nullptr) AppendMenuW(parent, MF_SEPARATOR, 0, nullptr);
                break;
            case MenuKind::Item:
                // A hidden item is left out of its menu; its command identifier still works.
                if (row.extra.hidden || parent == nullptr) break;
                AppendMenuW(parent, MF_STRING | (row.extra.checked ? MF_CHECKED : 0),
                            static_cast<UINT_PTR>(MenuItemId(row.name)), Wide(row.name).c_str());
                menuPlaces_[i] = {parent, GetMenuItemCount(parent) - 1};
                break;
        }
    }
    return menuBar_;
}

// A parent's entry must already be in placed_, so a group row comes before its controls. Offsets
// add up through nesting: a group placed at (8,16) and a control at (4,12) in it put the control
// at (12,28).
void TMainLayout::ComputePlaces() {
    // Each control at its group's place plus its own, every number scaled on its own.
    const auto rows = MainControls();
    placed_.clear();
    for (const ControlRow& row : rows) {
        Rect r = ScaleRect(row.rect, dpi_);
        const int parent = ControlIndex(row.parent);
        if (parent >= 0) {
            r.x += placed_[static_cast<std::size_t>(parent)].x;
            r.y += placed_[static_cast<std::size_t>(parent)].y;
        }
        placed_.push_back(r);
    }
}

// Only labels, click labels and drop-down lists depart from the description's rectangle.
Rect TMainLayout::PlaceOf(std::size_t i, const std::wstring& text) const {
    const ControlRow& row = MainControls()[i];
    Rect r = placed_[i];
    switch (row.kind) {
        case ControlKind::Label:
            // A label's text is never cut (FitToText).
            if (text.empty()) return r;
            return FitToText(r, row.extra.align, TextSize(window_, fonts_.Of(row), text).cx);
        case ControlKind::ClickLabel: {
            const SIZE size = TextSize(window_, fonts_.Of(row), text);
            // A click label is exactly its text's size; with no text it is zero wide but keeps the
            // font's height.
            return {r.x, r.y, text.empty() ? 0 : static_cast<int>(size.cx),
                    static_cast<int>(size.cy)};
        }
        case ControlKind::Combo:
        case ControlKind::PortCombo:
            // The combo's window height comes from its control class rather than from the
            // description.
            r.height = ControlClassOf(row, placed_[i], true, dpi_).height;
            return r;
        default:
            return r;
    }
}

// The text is read from the control itself, so a call after a caption change sizes it to the new
// caption. The font is set without a redraw because SetWindowPos follows.
void TMainLayout::PlaceControl(std::size_t i) {
    const ControlRow& row = MainControls()[i];
    HWND c = controls_[i];
    const Rect r = PlaceOf(i, WindowTextOf(c));
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.Of(row)), FALSE);
    SetWindowPos(c, nullptr, r.x, r.y, r.width, r.height, SWP_NOZORDER | SWP_NOACTIVATE);
    switch (row.kind) {
        case ControlKind::Combo:
        case ControlKind::PortCombo:
            // The closed list is as high as the description says (its frame is 6 pixels).
            SendMessageW(c, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1),
                         std::max(1, placed_[i].height - 6));
            break;
        case ControlKind::DeviceList: {
            int column = 0;
            // Column widths are rescaled from the description at the current density; their texts
            // are unchanged.
            for (const ListColumn& col : DeviceColumns())
                SendMessageW(c, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column++),
                             ScalePixels(col.width, dpi_));
            break;
        }
        default:
            break;
    }
}

// The class and style depend on visibility, and the identifier comes from MainControlId.
// controls_[i] is set before the per-kind setup because PlaceControl reads it.
void TMainLayout::NewControl(std::size_t i, bool visible) {
    const ControlRow& row = MainControls()[i];
    const ControlClass kind = ControlClassOf(row, placed_[i], visible, dpi_);
    const std::wstring caption = row.extra.caption != nullptr ? Wide(row.extra.caption) : L"";
    // Made without a size: PlaceControl places it once it is set up.
    HWND c = CreateWindowExW(
        kind.exStyle, kind.className, caption.c_str(), kind.style, 0, 0, 0, 0, window_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(MainControlId(row.name))), instance_, nullptr);
    // A failed creation stops the whole build with the row's name in the message.
    if (c == nullptr) throw std::runtime_error(std::string("cannot create ") + row.name);
    controls_[i] = c;
    switch (row.kind) {
        case ControlKind::Edit:
            if (row.extra.keys != KeyRule::None || row.extra.maxLength > 0)
                InstallEditRules(c, row.extra.keys, row.extra.maxLength);
            break;
        case ControlKind::Combo:
        case ControlKind::PortCombo: {
            for (std::string_view item : row.extra.items)
                SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideView(item).c_str()));
            SendMessageW(c, CB_SETMINVISIBLE, kComboVisibleItems, 0);
            COMBOBOXINFO info{};
            info.cbSize = sizeof info;
            if (GetComboBoxInfo(c, &info) && info.hwndList != nullptr)
                SetWindowSubclass(info.hwndList, KeepOnCloseProc, 1, 0);
            break;
        }
        case ControlKind::TextView:
            SetWindowSubclass(c, TextViewProc, 1, 0);
            break;
        case ControlKind::DeviceList: {
            SendMessageW(c, LVM_SETEXTENDEDLISTVIEWSTYLE,
                         LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER,
                         LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
            int index = 0;
            for (const ListColumn& column : DeviceColumns()) {
                LVCOLUMNW col{};
                col.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
                // Columns start with empty headers; ApplyTexts gives them their texts.
                col.cx = ScalePixels(column.width, dpi_);
                col.pszText = const_cast<wchar_t*>(L"");
                col.iSubItem = index;
                SendMessageW(c, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index++),
                             reinterpret_cast<LPARAM>(&col));
            }
            SetWindowSubclass(c, DeviceListProc, 1, 0);
            break;
        }
        default:
            break;
    }
    PlaceControl(i);
}

void TMainLayout::BuildControls(HWND window, HINSTANCE instance) {
    window_ = window;
    instance_ = instance;
    dpi_ = WindowDpi(window);
    fonts_.Make(dpi_);
    const auto rows = MainControls();
    controls_.assign(rows.size(), nullptr);
    groupOf_.assign(rows.size(), -1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Walks up the parent chain to the row whose parent is the client area, so every control,
        // however nested, follows its outermost group. A group on the client area is its own
        // group. An unknown parent gives -1.
        int g = static_cast<int>(i);
        while (g >= 0 && std::string_view(rows[static_cast<std::size_t>(g)].parent) != kClientName)
            g = ControlIndex(rows[static_cast<std::size_t>(g)].parent);
        groupOf_[i] = g;
    }
    for (const TextRow& t : MainTexts()) {
        textRows_.push_back(ControlIndex(t.name));
        // A text row names either a control or, failing that, a menu; both entries are -1 when it
        // names neither.
        textMenus_.push_back(textRows_.back() < 0 ? MenuIndex(t.name) : -1);
    }
    ComputePlaces();
    std::vector<int> expandedGroups;
    for (const char* name : ExpandedGroups()) expandedGroups.push_back(ControlIndex(name));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int group = groupOf_[i];
        const bool hidden = group >= 0 && rows[static_cast<std::size_t>(group)].extra.hidden;
        // Controls of a hidden group, and of any expanded group, start hidden; ShowExpandedGroups
        // shows the expanded ones later.
        const bool visible = !hidden && std::find(expandedGroups.begin(), expandedGroups.end(),
                                                  group) == expandedGroups.end();
        NewControl(i, visible);
    }
    // A group frame lies below every other control, and does not paint over them.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].kind == ControlKind::Group)
            SetWindowPos(controls_[i], HWND_BOTTOM, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

void TMainLayout::ChangeDpi(int dpi) {
    dpi_ = dpi;
    // The controls keep the old fonts until each has its new one.
    WindowFonts old;
    old.Swap(fonts_);
    fonts_.Make(dpi_);
    ComputePlaces();
    for (std::size_t i = 0; i < controls_.size(); ++i) PlaceControl(i);
    // Caption widths change with the font, so the frame labels move after the controls.
    PlaceFrameLabels();
}

HWND TMainLayout::Named(const char* name) const {
    const int i = ControlIndex(name);
    // The size check also covers a call before BuildControls, when controls_ is empty.
    return i >= 0 && static_cast<std::size_t>(i) < controls_.size()
               ? controls_[static_cast<std::size_t>(i)]
               : nullptr;
}

// Climbs the parent chain until a known control is found. The climb stops at `stop` or at a
// top-level window, giving -1.
int TMainLayout::RowOf(HWND w, HWND stop) const {
    while (w != nullptr && w != stop) {
        const auto found = std::find(controls_.begin(), controls_.end(), w);
        if (found != controls_.end()) return static_cast<int>(found - controls_.begin());
        w = GetParent(w);
    }
    return -1;
}

bool TMainLayout::IsClickLabel(HWND window) const {
    const int id = GetDlgCtrlID(window);
    const auto rows = MainControls();
    // Relies on each control's identifier being kFirstControlId plus its row; any other identifier
    // is rejected.
    return id >= kFirstControlId && id < kFirstControlId + static_cast<int>(rows.size()) &&
           rows[static_cast<std::size_t>(id - kFirstControlId)].kind == ControlKind::ClickLabel;
}

void TMainLayout::SetCaption(std::size_t i, const std::wstring& text) {
    SetWindowTextW(controls_[i], text.c_str());
    const ControlKind kind = MainControls()[i].kind;
    // Only labels are resized, because only their size follows their text.
    if (kind == ControlKind::Label || kind == ControlKind::ClickLabel) PlaceControl(i);
}

void TMainLayout::PlaceFrameLabels() {
    for (const FrameLabel& f : FrameLabels()) {
        const int label = ControlIndex(f.label), group = ControlIndex(f.group);
        if (label < 0 || group < 0) continue;
        const std::wstring caption = WindowTextOf(controls_[static_cast<std::size_t>(group)]);
        const int captionWidth =
            caption.empty() ? 0 : static_cast<int>(TextSize(window_, fonts_.main, caption).cx);
        const Rect& g = placed_[static_cast<std::size_t>(group)];
        SetWindowPos(controls_[static_cast<std::size_t>(label)], nullptr,
                     g.x + FrameLabelLeft(captionWidth, dpi_), g.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void TMainLayout::ApplyTexts(const Texts& texts, std::vector<std::wstring>& hints) {
    const auto textRows = MainTexts();
    // hints is sized to the controls, so every row has an entry even without a hint key.
    hints.resize(controls_.size());
    for (std::size_t t = 0; t < textRows.size(); ++t) {
        const TextRow& row = textRows[t];
        if (const int i = textRows_[t]; i >= 0) {
            if (row.textKey != nullptr)
                SetCaption(static_cast<std::size_t>(i), Wide(texts(row.textKey)));
            if (row.hintKey != nullptr)
                hints[static_cast<std::size_t>(i)] = Wide(texts(row.hintKey));
            continue;
        }
        const int m = textMenus_[t];
        if (m < 0 || row.textKey == nullptr) continue;
        const MenuPlace& place = menuPlaces_[static_cast<std::size_t>(m)];
        // An item left out of its menu has no place and keeps no text.
        if (place.menu == nullptr) continue;
        const std::wstring text = Wide(texts(row.textKey));
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STRING;
        info.dwTypeData = const_cast<wchar_t*>(text.c_str());
        // TRUE addresses the item by position, which is recorded in menuPlaces_.
        SetMenuItemInfoW(place.menu, static_cast<UINT>(place.position), TRUE, &info);
    }
    // Runs after the captions, since frame labels are placed from the new group captions.
    PlaceFrameLabels();
    HWND list = Named("lv_NetDev");
    int index = 0;
    for (const ListColumn& column : DeviceColumns()) {
        const std::wstring text = Wide(texts(column.textKey));
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT;
        col.pszText = const_cast<wchar_t*>(text.c_str());
        SendMessageW(list, LVM_SETCOLUMNW, static_cast<WPARAM>(index++),
                     reinterpret_cast<LPARAM>(&col));
    }
}

void TMainLayout::ShowExpandedGroups(bool expanded) {
    for (const char* name : ExpandedGroups()) {
        const int group = ControlIndex(name);
        for (std::size_t i = 0; i < controls_.size(); ++i)
            if (groupOf_[i] == group) ShowWindow(controls_[i], expanded ? SW_SHOWNA : SW_HIDE);
    }
}

}  // namespace brenik::winui
