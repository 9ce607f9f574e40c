// The presenter's passive views over the Win32 window's controls: the device list
// (report-style list view), the serial port list (drop-down list) and the reply timer (a window
// timer); the text views are in winui/bounded_text_view.h. Each adapter holds its control and
// nothing else of the window.
#pragma once

#include <windows.h>
// (after windows.h)
#include <commctrl.h>

#include <array>
#include <string>
#include <vector>

#include "present/views.h"

namespace brenik::winui {

// UTF-8 <-> UTF-16 for the controls.
std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);
std::wstring WindowTextOf(HWND control);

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
    // The colours of a row being drawn (NM_CUSTOMDRAW): a selected row has the highlight
    // colour whether or not the list has the focus, every other row the window colour.
    static LRESULT DrawRow(NMLVCUSTOMDRAW& item);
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
