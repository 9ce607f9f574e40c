// The presenter's passive views over the main window's widgets: the two text views, the device
// list, the serial port list and the reply timer. Each adapter holds its widget and nothing
// else; the window owns the widgets and the adapters.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "present/views.h"
#include "ui/bounded_text_view.h"

class QComboBox;
class QPlainTextEdit;
class QTimer;
class QTreeWidget;

namespace brenik::ui {

// The operation log mmo_Log and the data-stream view mmo_Hex. Texts hold CR LF line breaks;
// the views show each as one line break. Both are bounded against floods (TBoundedTextView).
class TTextViews : public IViews {
  public:
    TTextViews(QPlainTextEdit* log, QPlainTextEdit* hex)
        : log_(log), hex_(hex), logView_(log), hexView_(hex) {}
    void LogAdd(const std::string& text) override;
    void LogSet(const std::string& text) override;
    void HexAdd(const std::string& text) override;
    void HexSet(const std::string& text) override;
    QString LogText() const;
    QString HexText() const;
    // The language of the notice a flood leaves as the first line.
    void SetChinese(bool chinese) {
        logView_.SetChinese(chinese);
        hexView_.SetChinese(chinese);
    }

  private:
    QPlainTextEdit* log_;
    QPlainTextEdit* hex_;
    TBoundedTextView logView_, hexView_;
};

// The device list lv_NetDev: columns IP, MAC, version; whole rows selected.
class TDeviceListView : public IDeviceList {
  public:
    explicit TDeviceListView(QTreeWidget* list) : list_(list) {}
    void ClearRows() override;
    void AddRow(const std::string& ip, const std::string& mac, const std::string& version) override;
    int RowCount() const override;
    int SelectedRow() const override;
    void SelectRow(int row) override;
    std::string RowIp(int row) const override;
    std::string RowMac(int row) const override;

  private:
    QTreeWidget* list_;
};

// The serial port list cbb_SelectCom.
class TPortListView : public IComPortList {
  public:
    explicit TPortListView(QComboBox* combo) : combo_(combo) {}
    void ClearItems() override;
    void AddItem(const std::string& text) override;
    std::vector<std::string> Items() const override;
    int SelectedIndex() const override;
    void SelectIndex(int index) override;
    std::string SelectedText() const override;

  private:
    QComboBox* combo_;
};

// The reply timer tmr_ComRcv.
class TReplyTimer : public IComTimer {
  public:
    explicit TReplyTimer(QTimer* timer) : timer_(timer) {}
    void Enable() override;
    void Disable() override;
    bool IsEnabled() const override;

  private:
    QTimer* timer_;
};

}  // namespace brenik::ui
