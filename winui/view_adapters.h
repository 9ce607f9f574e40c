// The presenter's passive views over the Win32 window's controls: the two text views (multi-line
// edits), the device list (report-style list view), the serial port list (drop-down list) and
// the reply timer (a window timer). Each adapter holds its control and nothing else of the
// window.
#pragma once

#include <windows.h>
// (after windows.h)
#include <commctrl.h>

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "present/views.h"
#include "window/bounded_text.h"
#include "window/edit_rules.h"

namespace brenik::winui {

// UTF-8 <-> UTF-16 for the controls.
std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);
std::wstring WindowTextOf(HWND control);

// The edit rules of a number field (window/edit_rules.h) on an edit control: every insertion of
// the user (typed, pasted by keys or the context menu, committed by an input method) is judged
// from the text before and after it, refused characters dropped with one beep; the text the
// program sets (WM_SETTEXT) is never filtered or cut.
void InstallEditRules(HWND edit, KeyRule keys, int typingLimit);

// One text view: lines are kept as the presenter gave them (CR LF, CR and LF all break a line);
// past the window layer's bound the oldest lines go and the first line says how many. The view
// keeps the length of each line so that trimming needs no reading back (after the user typed
// into the view, they are counted again once).
class TEditTextView {
  public:
    explicit TEditTextView(HWND edit, TextBound bound = {});
    void Append(const std::string& text);
    void Set(const std::string& text);
    void SetChinese(bool chinese) { chinese_ = chinese; }
    std::string Text() const;
    ~TEditTextView();
    TEditTextView(const TEditTextView&) = delete;
    TEditTextView& operator=(const TEditTextView&) = delete;
    // Lines appended between these reach the edit at the end, in changes of a few lines for
    // at most kShowBudgetMs; a timer of the edit shows the rest, a little at a time, behind the
    // window's other messages. An edit control's cost per line is high (Wine analyses each
    // line for word breaks), so a burst of datagrams shown at once would hold the window for
    // seconds. Lines appended while others wait queue behind them; more waiting than the
    // bound keeps go at once, counted in the notice. Batches may nest.
    static constexpr ULONGLONG kShowBudgetMs = 6;
    void BeginBatch() { ++batch_; }
    void EndBatch();

  private:
    void FollowUserEdits();
    void Trim();
    void AppendNow(const std::string& text);
    void Queue(const std::string& text);
    // Shows waiting lines for about `budgetMs`; a timer shows the rest.
    void ShowPending(ULONGLONG budgetMs);
    void KeepShowing();

    HWND edit_;
    TextBound bound_;
    std::deque<std::size_t> lines_;  // UTF-16 length of each line, without its line break
    std::size_t chars_ = 0;          // every line with one character for its break
    std::int64_t removed_ = 0;
    bool chinese_ = false;
    int batch_ = 0;
    std::deque<std::string> pending_;  // appended, not yet in the edit
    std::int64_t unshownRemoved_ = 0;  // lines that went before they were shown
    bool showTimer_ = false;
    static void CALLBACK ShowLater(HWND edit, UINT, UINT_PTR, DWORD);
};

class TTextViews : public IViews {
  public:
    TTextViews(HWND log, HWND hex) : log_(log), hex_(hex) {}
    void LogAdd(const std::string& text) override { log_.Append(text); }
    void LogSet(const std::string& text) override { log_.Set(text); }
    void HexAdd(const std::string& text) override { hex_.Append(text); }
    void HexSet(const std::string& text) override { hex_.Set(text); }
    std::string LogText() const { return log_.Text(); }
    std::string HexText() const { return hex_.Text(); }
    void SetChinese(bool chinese) {
        log_.SetChinese(chinese);
        hex_.SetChinese(chinese);
    }
    void BeginBatch() {
        log_.BeginBatch();
        hex_.BeginBatch();
    }
    void EndBatch() {
        log_.EndBatch();
        hex_.EndBatch();
    }

  private:
    TEditTextView log_, hex_;
};

// A virtual list view (LVS_OWNERDATA): the rows live here and the control asks for the cells
// it draws (LVN_GETDISPINFO), so adding a row costs no control work. Outside a batch a row is
// shown at once; in a batch (a slice of received datagrams) the rows added are handed to the
// control together at its end, with one repaint, however many came.
class TDeviceListView : public IDeviceList {
  public:
    explicit TDeviceListView(HWND list) : list_(list) {}
    void ClearRows() override;
    void AddRow(const std::string& ip, const std::string& mac, const std::string& version) override;
    int RowCount() const override { return static_cast<int>(rows_.size()); }
    int SelectedRow() const override;
    void SelectRow(int row) override;
    std::string RowIp(int row) const override { return Cell(row, 0); }
    std::string RowMac(int row) const override { return Cell(row, 1); }
    // The control's request for the text of a cell.
    void FillCell(NMLVDISPINFOW& info) const;
    void BeginBatch() { ++batch_; }
    void EndBatch();

  private:
    std::string Cell(int row, int column) const;
    // The control told of every row added.
    void Show() const;
    HWND list_;
    std::vector<std::array<std::wstring, 3>> rows_;
    mutable std::size_t shown_ = 0;  // rows the control knows of
    int batch_ = 0;
};

class TPortListView : public IComPortList {
  public:
    explicit TPortListView(HWND combo) : combo_(combo) {}
    void ClearItems() override;
    void AddItem(const std::string& text) override;
    std::vector<std::string> Items() const override;
    int SelectedIndex() const override;
    void SelectIndex(int index) override;
    std::string SelectedText() const override;
    // The first entry replaced (or added to an empty list) and selected.
    void SetFirst(const std::string& text);

  private:
    std::string ItemText(int index) const;
    HWND combo_;
};

// tmr_ComRcv: a window timer of the main window, repeating until disabled.
class TReplyTimer : public IComTimer {
  public:
    static constexpr UINT_PTR kTimerId = 1;
    TReplyTimer(HWND window, int intervalMs) : window_(window), intervalMs_(intervalMs) {}
    void Enable() override;
    void Disable() override;
    bool IsEnabled() const override { return enabled_; }

  private:
    HWND window_;
    int intervalMs_;
    bool enabled_ = false;
};

}  // namespace brenik::winui
