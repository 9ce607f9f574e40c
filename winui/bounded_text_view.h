// The two text views of the Win32 window (mmo_Log, mmo_Hex) on multi-line edit controls, with
// the window layer's bound (window/bounded_text.h).
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <string>

#include "present/views.h"
#include "window/bounded_text.h"

namespace brenik::winui {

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

}  // namespace brenik::winui
