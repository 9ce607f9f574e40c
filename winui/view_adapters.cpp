#include "winui/view_adapters.h"

#include <commctrl.h>

#include <chrono>
#include <cstdio>

#include "core/win32/wide.h"
#include "window/edit_rules.h"

namespace brenik::winui {

std::wstring Wide(const std::string& utf8) {
    return win32::Widen(utf8);
}

std::string Utf8(const std::wstring& wide) {
    return win32::Narrow(wide);
}

std::wstring WindowTextOf(HWND control) {
    const int length = GetWindowTextLengthW(control);
    if (length <= 0) return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(control, text.data(), length + 1);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
}

// ---------------------------------------------------------------------------------------------
// Edit rules

namespace {

struct EditRules {
    KeyRule keys;
    int typingLimit;
};

std::u16string U16(const std::wstring& w) {
    return std::u16string(w.begin(), w.end());
}
std::wstring FromU16(const std::u16string& s) {
    return std::wstring(s.begin(), s.end());
}

// The edit rules of a number field: every insertion of the user (typed, pasted by keys or the
// context menu, committed by an input method) is judged by the window layer from the text before
// and after it; the text the program sets (WM_SETTEXT) is never filtered.
LRESULT Judged(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam, const EditRules& rules) {
    const std::wstring before = WindowTextOf(edit);
    DWORD selStart = 0, selEnd = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart),
                 reinterpret_cast<LPARAM>(&selEnd));
    const LRESULT result = DefSubclassProc(edit, msg, wParam, lParam);
    const std::wstring after = WindowTextOf(edit);
    if (after == before) return result;
    const EditVerdict v = CheckInsertion(rules.keys, rules.typingLimit, U16(before), U16(after));
    if (v.beep) MessageBeep(MB_OK);
    switch (v.kind) {
        case EditVerdict::Accept:
            break;
        case EditVerdict::Refuse:
            SetWindowTextW(edit, before.c_str());
            SendMessageW(edit, EM_SETSEL, selStart, selEnd);
            break;
        case EditVerdict::Replace:
            SetWindowTextW(edit, FromU16(v.text).c_str());
            SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(v.cursor), v.cursor);
            break;
    }
    return result;
}

LRESULT CALLBACK EditRuleProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                              DWORD_PTR data) {
    const EditRules& rules = *reinterpret_cast<const EditRules*>(data);
    switch (msg) {
        case WM_CHAR: {
            const char16_t c = static_cast<char16_t>(wParam);
            const bool ctrlOrAlt =
                (GetKeyState(VK_CONTROL) & 0x8000) != 0 || (GetKeyState(VK_MENU) & 0x8000) != 0;
            if (CheckTypedKey(rules.keys, std::u16string_view(&c, 1), ctrlOrAlt) ==
                TypedKey::RefuseWithBeep) {
                MessageBeep(MB_OK);
                return 0;
            }
            return Judged(edit, msg, wParam, lParam, rules);
        }
        case WM_PASTE:
        case WM_IME_CHAR:
        case WM_IME_COMPOSITION:
        case EM_REPLACESEL:
            return Judged(edit, msg, wParam, lParam, rules);
        case WM_NCDESTROY:
            RemoveWindowSubclass(edit, EditRuleProc, id);
            delete &rules;
            break;
        default:
            break;
    }
    return DefSubclassProc(edit, msg, wParam, lParam);
}

}  // namespace

void InstallEditRules(HWND edit, KeyRule keys, int typingLimit) {
    if (keys == KeyRule::None && typingLimit <= 0) return;
    SetWindowSubclass(edit, EditRuleProc, 1,
                      reinterpret_cast<DWORD_PTR>(new EditRules{keys, typingLimit}));
}

// ---------------------------------------------------------------------------------------------
// Text views

namespace {

// The lines of a text: CR LF, CR and LF each end one.
std::vector<std::wstring> SplitLines(const std::wstring& text) {
    std::vector<std::wstring> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\r' || c == L'\n') {
            if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

std::wstring Join(const std::vector<std::wstring>& lines) {
    std::wstring text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += L"\r\n";
        text += lines[i];
    }
    return text;
}

}  // namespace

TEditTextView::TEditTextView(HWND edit, TextBound bound) : edit_(edit), bound_(bound) {
    // A multi-line edit takes 32,767 characters unless told otherwise; the bound is ours.
    SendMessageW(edit_, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
}

void TEditTextView::FollowUserEdits() {
    // The user may type into the view: the lines are counted again after a change of theirs
    // (the program's own changes clear the edit's modified flag).
    if (SendMessageW(edit_, EM_GETMODIFY, 0, 0) == 0) return;
    SendMessageW(edit_, EM_SETMODIFY, FALSE, 0);
    lines_.clear();
    chars_ = 0;
    const std::wstring shown = WindowTextOf(edit_);
    if (shown.empty()) return;
    for (const std::wstring& line : SplitLines(shown)) {
        lines_.push_back(line.size());
        chars_ += line.size() + 1;
    }
}

namespace {
constexpr UINT_PTR kShowTimer = 0x5456;
constexpr const wchar_t* kViewProperty = L"BrenikTextView";
// Lines handed to the edit in one change.
constexpr std::size_t kShowChunk = 16;
}  // namespace

TEditTextView::~TEditTextView() {
    if (IsWindow(edit_)) {
        if (showTimer_) KillTimer(edit_, kShowTimer);
        RemovePropW(edit_, kViewProperty);
    }
}

void TEditTextView::Queue(const std::string& text) {
    pending_.push_back(text);
    // More lines waiting than the view keeps: the oldest would be removed as soon as shown,
    // and with them every line shown now.
    if (pending_.size() > static_cast<std::size_t>(bound_.maxLines)) {
        unshownRemoved_ += static_cast<std::int64_t>(SplitLines(Wide(pending_.front())).size());
        pending_.pop_front();
    }
}

void TEditTextView::ShowPending(ULONGLONG budgetMs) {
    const auto start = std::chrono::steady_clock::now();
    if (unshownRemoved_ > 0 && !pending_.empty()) {
        // The lines shown are older than those that were never shown: all go behind one notice.
        FollowUserEdits();
        const std::int64_t shown =
            static_cast<std::int64_t>(lines_.size()) - (removed_ > 0 ? 1 : 0);
        removed_ += shown + unshownRemoved_;
        unshownRemoved_ = 0;
        const std::wstring notice = Wide(RemovedNotice(removed_, chinese_));
        SetWindowTextW(edit_, notice.c_str());
        SendMessageW(edit_, EM_SETMODIFY, FALSE, 0);
        lines_.assign(1, notice.size());
        chars_ = notice.size() + 1;
    }
    while (!pending_.empty()) {
        // One append of lines joined is the appends one by one.
        std::string text;
        for (std::size_t i = 0; i < kShowChunk && !pending_.empty(); ++i) {
            if (i > 0) text += "\r\n";
            text += pending_.front();
            pending_.pop_front();
        }
        AppendNow(text);
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(budgetMs)) break;
    }
    if (!pending_.empty()) KeepShowing();
}

void TEditTextView::KeepShowing() {
    if (showTimer_) return;
    SetPropW(edit_, kViewProperty, this);
    showTimer_ = SetTimer(edit_, kShowTimer, USER_TIMER_MINIMUM, ShowLater) != 0;
}

void TEditTextView::EndBatch() {
    if (batch_ > 0 && --batch_ == 0) ShowPending(kShowBudgetMs);
}

void CALLBACK TEditTextView::ShowLater(HWND edit, UINT, UINT_PTR, DWORD) {
    KillTimer(edit, kShowTimer);
    auto* view = static_cast<TEditTextView*>(GetPropW(edit, kViewProperty));
    if (view == nullptr) return;
    view->showTimer_ = false;
    if (view->batch_ == 0)
        view->ShowPending(kShowBudgetMs);
    else
        view->KeepShowing();
}

std::string TEditTextView::Text() const {
    std::wstring text = WindowTextOf(edit_);
    if (pending_.empty()) return Utf8(text);
    // The lines still waiting are part of the view's text, as they will be shown (without
    // showing them now: thousands may wait during a flood).
    if (unshownRemoved_ > 0) {
        const std::int64_t shown =
            static_cast<std::int64_t>(lines_.size()) - (removed_ > 0 ? 1 : 0);
        text = Wide(RemovedNotice(removed_ + shown + unshownRemoved_, chinese_));
    }
    bool startsLine = !text.empty() || !lines_.empty();
    for (const std::string& line : pending_) {
        if (startsLine) text += L"\r\n";
        text += Join(SplitLines(Wide(line)));
        startsLine = true;
    }
    return Utf8(text);
}

void TEditTextView::Append(const std::string& text) {
    // Behind lines still waiting, in order.
    if (batch_ > 0 || !pending_.empty()) {
        Queue(text);
        if (batch_ == 0) KeepShowing();
        return;
    }
    AppendNow(text);
}

void TEditTextView::AppendNow(const std::string& text) {
    FollowUserEdits();
    const std::vector<std::wstring> lines = SplitLines(Wide(text));
    const bool empty = lines_.empty();
    std::wstring insert = Join(lines);
    // An empty view takes the text as its first line; otherwise it starts a new line.
    if (!empty) insert.insert(0, L"\r\n");
    const LRESULT end = GetWindowTextLengthW(edit_);
    SendMessageW(edit_, EM_SETSEL, end, end);
    SendMessageW(edit_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(insert.c_str()));
    SendMessageW(edit_, EM_SETMODIFY, FALSE, 0);
    for (const std::wstring& line : lines) {
        lines_.push_back(line.size());
        chars_ += line.size() + 1;
    }
    Trim();
}

void TEditTextView::Set(const std::string& text) {
    pending_.clear();
    unshownRemoved_ = 0;
    removed_ = 0;
    lines_.clear();
    chars_ = 0;
    std::wstring shown;
    if (!text.empty()) {
        const std::vector<std::wstring> lines = SplitLines(Wide(text));
        for (const std::wstring& line : lines) {
            lines_.push_back(line.size());
            chars_ += line.size() + 1;
        }
        shown = Join(lines);
    }
    SetWindowTextW(edit_, shown.c_str());
    SendMessageW(edit_, EM_SETMODIFY, FALSE, 0);
    Trim();
}

void TEditTextView::Trim() {
    const bool hasNotice = removed_ > 0;
    const std::int64_t lines =
        LinesToRemove(bound_, static_cast<int>(lines_.size()), chars_, hasNotice,
                      [this](int i) { return lines_[static_cast<std::size_t>(i)] + 1; });
    if (lines <= 0) return;
    // In the edit every line break is CR LF.
    const std::size_t first = hasNotice ? 1 : 0;
    std::size_t end = 0;
    for (std::size_t i = 0; i < first + static_cast<std::size_t>(lines); ++i) end += lines_[i] + 2;
    removed_ += lines;
    const std::wstring notice = Wide(RemovedNotice(removed_, chinese_));
    const std::wstring replacement = notice + L"\r\n";
    SendMessageW(edit_, EM_SETSEL, 0, static_cast<LPARAM>(end));
    SendMessageW(edit_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(replacement.c_str()));
    SendMessageW(edit_, EM_SETMODIFY, FALSE, 0);
    for (std::size_t i = 0; i < first + static_cast<std::size_t>(lines); ++i) {
        chars_ -= lines_.front() + 1;
        lines_.pop_front();
    }
    lines_.push_front(notice.size());
    chars_ += notice.size() + 1;
    const LRESULT length = GetWindowTextLengthW(edit_);
    SendMessageW(edit_, EM_SETSEL, length, length);
    SendMessageW(edit_, EM_SCROLLCARET, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// Device list

void TDeviceListView::ClearRows() {
    rows_.clear();
    shown_ = 0;
    SendMessageW(list_, LVM_DELETEALLITEMS, 0, 0);
}

void TDeviceListView::AddRow(const std::string& ip, const std::string& mac,
                             const std::string& version) {
    rows_.push_back({Wide(ip), Wide(mac), Wide(version)});
    if (batch_ == 0) Show();
}

void TDeviceListView::Show() const {
    if (shown_ == rows_.size()) return;
    // The rows already shown keep their place and selection; only the new ones are drawn.
    SendMessageW(list_, LVM_SETITEMCOUNT, rows_.size(), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    shown_ = rows_.size();
}

void TDeviceListView::EndBatch() {
    if (batch_ > 0 && --batch_ == 0) Show();
}

void TDeviceListView::FillCell(NMLVDISPINFOW& info) const {
    LVITEMW& item = info.item;
    if ((item.mask & LVIF_TEXT) == 0 || item.pszText == nullptr || item.cchTextMax <= 0) return;
    const auto row = static_cast<std::size_t>(item.iItem);
    const auto column = static_cast<std::size_t>(item.iSubItem);
    const std::wstring empty;
    const std::wstring& text =
        item.iItem >= 0 && row < rows_.size() && item.iSubItem >= 0 && column < 3
            ? rows_[row][column]
            : empty;
    lstrcpynW(item.pszText, text.c_str(), item.cchTextMax);
}

int TDeviceListView::SelectedRow() const {
    Show();
    return static_cast<int>(
        SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void TDeviceListView::SelectRow(int row) {
    Show();
    LVITEMW clear{};
    clear.stateMask = LVIS_SELECTED;
    if (row < 0 || row >= RowCount()) {
        SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(&clear));
        return;
    }
    LVITEMW set{};
    set.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    set.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&set));
    SendMessageW(list_, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
}

std::string TDeviceListView::Cell(int row, int column) const {
    if (row < 0 || row >= RowCount() || column < 0 || column > 2) return {};
    return Utf8(rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]);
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
    if (length == CB_ERR || length <= 0) return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(combo_, CB_GETLBTEXT, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return Utf8(text);
}

std::vector<std::string> TPortListView::Items() const {
    std::vector<std::string> items;
    const int count = static_cast<int>(SendMessageW(combo_, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) items.push_back(ItemText(i));
    return items;
}

int TPortListView::SelectedIndex() const {
    return static_cast<int>(SendMessageW(combo_, CB_GETCURSEL, 0, 0));
}

void TPortListView::SelectIndex(int index) {
    const int count = static_cast<int>(SendMessageW(combo_, CB_GETCOUNT, 0, 0));
    SendMessageW(combo_, CB_SETCURSEL, index >= 0 && index < count ? index : -1, 0);
}

std::string TPortListView::SelectedText() const {
    const int index = SelectedIndex();
    return index >= 0 ? ItemText(index) : std::string();
}

void TPortListView::SetFirst(const std::string& text) {
    const std::wstring w = Wide(text);
    if (SendMessageW(combo_, CB_GETCOUNT, 0, 0) > 0) SendMessageW(combo_, CB_DELETESTRING, 0, 0);
    SendMessageW(combo_, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(w.c_str()));
    SendMessageW(combo_, CB_SETCURSEL, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// Reply timer

void TReplyTimer::Enable() {
    // Enabling an enabled timer does not restart its interval.
    if (enabled_) return;
    enabled_ = SetTimer(window_, kTimerId, static_cast<UINT>(intervalMs_), nullptr) != 0;
}

void TReplyTimer::Disable() {
    if (enabled_) KillTimer(window_, kTimerId);
    enabled_ = false;
}

}  // namespace brenik::winui
