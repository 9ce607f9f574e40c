/*
 * Implements the presenter's device list, port list and reply timer over a report list view, a
 * drop-down list and a window timer, converting each string between UTF-8 and UTF-16 at the
 * control boundary. The device list keeps its rows itself and tells the virtual list view only
 * their count: AddRow appends to rows_, Show raises the control's item count to rows_.size(), and
 * FillCell answers each cell request from rows_. BeginBatch and EndBatch hold Show back until the
 * outermost batch ends. SelectedRow and SelectRow call Show first, so the control's indexes cover
 * every stored row.
 */
#include "winui/view_adapters.h"

#include <commctrl.h>

#include "core/win32/wide.h"
#include "window/description.h"

namespace brenik::winui {

std::wstring Wide(const std::string& utf8) {
    return win32::Widen(utf8);
}

std::string Utf8(const std::wstring& wide) {
    return win32::Narrow(wide);
}

std::wstring WindowTextOf(HWND control) {
    // The buffer gets one extra slot for the terminator and is then cut to what GetWindowTextW
    // copied; for example, a length of 5 gives a 6-character buffer, and got = 5 leaves 5
    // characters.
    const int length = GetWindowTextLengthW(control);
    if (length <= 0) return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(control, text.data(), length + 1);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
}

// ---------------------------------------------------------------------------------------------
// Device list

void TDeviceListView::ClearRows() {
    // shown_ goes back to zero so the next Show reports the new count; a cell asked for in between
    // finds no rows and gets the empty text from FillCell's range check.
    rows_.clear();
    shown_ = 0;
    SendMessageW(list_, LVM_DELETEALLITEMS, 0, 0);
}

void TDeviceListView::AddRow(const std::string& ip, const std::string& mac,
                             const std::string& version) {
    rows_.push_back({Wide(ip), Wide(mac), Wide(version)});
    // Inside a batch the row only waits in rows_; the EndBatch that brings batch_ to zero shows
    // it.
    if (batch_ == 0) Show();
}

void TDeviceListView::Show() const {
    // With no row added since the last count, no message is sent, so the Show calls in SelectedRow
    // and SelectRow cost nothing.
    if (shown_ == rows_.size()) return;
    // The rows already shown keep their place and selection; only the new ones are drawn.
    SendMessageW(list_, LVM_SETITEMCOUNT, rows_.size(), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    shown_ = rows_.size();
}

void TDeviceListView::EndBatch() {
    // Only the EndBatch that brings batch_ back to zero shows rows; at zero, batch_ is not lowered
    // further.
    if (batch_ > 0 && --batch_ == 0) Show();
}

void TDeviceListView::FillCell(NMLVDISPINFOW& info) const {
    LVITEMW& item = info.item;
    // A request without LVIF_TEXT, or one with no buffer or no room, is left untouched.
    if ((item.mask & LVIF_TEXT) == 0 || item.pszText == nullptr || item.cchTextMax <= 0) return;
    const auto row = static_cast<std::size_t>(item.iItem);
    const auto column = static_cast<std::size_t>(item.iSubItem);
    const std::wstring empty;
    // An item or column outside rows_ or the three entries of a row gets the empty text instead of
    // an index into rows_.
    const std::wstring& text =
        item.iItem >= 0 && row < rows_.size() && item.iSubItem >= 0 && column < 3
            ? rows_[row][column]
            : empty;
    // lstrcpynW copies at most cchTextMax characters, terminator included, so a long cell is cut
    // to fit the control's buffer.
    lstrcpynW(item.pszText, text.c_str(), item.cchTextMax);
}

int TDeviceListView::SelectedRow() const {
    // The control must know every stored row before it is asked about the selection.
    Show();
    // Searching from -1 finds the first selected item; with none selected the result is -1.
    return static_cast<int>(
        SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void TDeviceListView::SelectRow(int row) {
    Show();
    LVITEMW clear{};
    clear.stateMask = LVIS_SELECTED;
    // A row outside 0..RowCount()-1 clears the selection of all items (index -1); state stays 0
    // and the mask holds only LVIS_SELECTED, so focus is left as it is.
    if (row < 0 || row >= RowCount()) {
        SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(&clear));
        return;
    }
    LVITEMW set{};
    set.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    set.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&set));
    // FALSE: the list scrolls until the row is fully visible, not just partly.
    SendMessageW(list_, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
}

std::string TDeviceListView::Cell(int row, int column) const {
    // Columns 0, 1 and 2 are the ip, mac and version stored by AddRow; any other row or column
    // gives an empty string.
    if (row < 0 || row >= RowCount() || column < 0 || column > 2) return {};
    return Utf8(rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]);
}

LRESULT TDeviceListView::DrawRow(NMLVCUSTOMDRAW& item) {
    NMLVCUSTOMDRAW* draw = &item;
    switch (draw->nmcd.dwDrawStage) {
        case CDDS_PREPAINT:
            // Asks for a CDDS_ITEMPREPAINT notification for each row, where its colours are set.
            return CDRF_NOTIFYITEMDRAW;
        case CDDS_ITEMPREPAINT: {
            // A selected row has the highlight colour whether or not the list has the focus;
            // every other row the window colour.
            static_assert(kSelectedRowAlwaysHighlighted);
            const auto row = static_cast<WPARAM>(draw->nmcd.dwItemSpec);
            const bool selected =
                (SendMessageW(draw->nmcd.hdr.hwndFrom, LVM_GETITEMSTATE, row, LVIS_SELECTED) &
                 LVIS_SELECTED) != 0;
            draw->clrTextBk = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
            draw->clrText = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
            // With CDIS_SELECTED and CDIS_FOCUS cleared, the control draws the row in the colours
            // just set instead of its own selection and focus look.
            draw->nmcd.uItemState &= ~static_cast<UINT>(CDIS_SELECTED | CDIS_FOCUS);
            return CDRF_DODEFAULT;
        }
        default:
            return CDRF_DODEFAULT;
    }
}

// ---------------------------------------------------------------------------------------------
// Port list

void TPortListView::ClearItems() {
    SendMessageW(combo_, CB_RESETCONTENT, 0, 0);
}

void TPortListView::AddItem(const std::string& text) {
    const std::wstring w = Wide(text);
    SendMessageW(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(w.c_str()));
}

std::string TPortListView::ItemText(int index) const {
    const LRESULT length = SendMessageW(combo_, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    // An index out of range (CB_ERR) and an empty item both give an empty string.
    if (length == CB_ERR || length <= 0) return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(combo_, CB_GETLBTEXT, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(text.data()));
    // Drops the terminator slot, leaving exactly `length` characters.
    text.resize(static_cast<std::size_t>(length));
    return Utf8(text);
}

std::vector<std::string> TPortListView::Items() const {
    std::vector<std::string> items;
    const int count = static_cast<int>(SendMessageW(combo_, CB_GETCOUNT, 0, 0));
    // A CB_ERR count (-1) runs no iteration and gives an empty list.
    for (int i = 0; i < count; ++i) items.push_back(ItemText(i));
    return items;
}

int TPortListView::SelectedIndex() const {
    return static_cast<int>(SendMessageW(combo_, CB_GETCURSEL, 0, 0));
}

void TPortListView::SelectIndex(int index) {
    const int count = static_cast<int>(SendMessageW(combo_, CB_GETCOUNT, 0, 0));
    // An index outside the list becomes -1, which clears the selection.
    SendMessageW(combo_, CB_SETCURSEL, index >= 0 && index < count ? index : -1, 0);
}

std::string TPortListView::SelectedText() const {
    const int index = SelectedIndex();
    return index >= 0 ? ItemText(index) : std::string();
}

// ---------------------------------------------------------------------------------------------
// Reply timer

void TReplyTimer::Enable() {
    // Enabling an enabled timer does not restart its interval.
    if (enabled_) return;
    // enabled_ follows SetTimer's result, so a failed SetTimer leaves the timer disabled and a
    // later Enable tries again; with no callback, each tick arrives as WM_TIMER with kTimerId in
    // window_'s procedure.
    enabled_ = SetTimer(window_, kTimerId, static_cast<UINT>(intervalMs_), nullptr) != 0;
}

void TReplyTimer::Disable() {
    // KillTimer is called only for a timer that was set; a second Disable does nothing more.
    if (enabled_) KillTimer(window_, kTimerId);
    enabled_ = false;
}

}  // namespace brenik::winui
