#include "winui/bounded_text_view.h"

#include <chrono>
#include <vector>

#include "winui/view_adapters.h"

namespace brenik::winui {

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

}  // namespace brenik::winui
