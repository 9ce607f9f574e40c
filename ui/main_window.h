// Tfrm_Main: the program's working window in Qt. Its controls, menus and texts come from the
// window's description (ui/main_layout.*); the presenter works on them through small adapters
// (ui/view_adapters.*); what the window decides (creation and closing, settings, commands and
// their policy, expand geometry) is MainWindowControl's (window/main_control.h), for which
// this window is the shell. The window itself only wires these together.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "params/param_form.h"
#include "present/main_presenter.h"
#include "present/views.h"
#include "settings/settings.h"
#include "ui/view_adapters.h"
#include "window/commands.h"
#include "window/description.h"
#include "window/main_control.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace brenik::ui {

class TGuiDispatcher;
class THintBalloons;
class TKeyRuleFilter;
class TParamWidgets;
class Tfrm_About;

// How the window shows a message box: an error report (start-up and closing failures) or a
// help text. Tests replace it so that nothing blocks.
using MessageSink = std::function<void(const QString& text, bool isError)>;
class Tfrm_Main : public QMainWindow, public IParamForm, public IMainWindowShell {
    Q_OBJECT
  public:
    // Window geometry: the client area below the menu is 620 x 582 pixels collapsed. The outer
    // width of a window with a single border is 6 pixels more than its client width.
    static constexpr int kClientHeight = brenik::kClientHeight;
    static constexpr int kBorderWidth = brenik::kBorderWidth;

    explicit Tfrm_Main(QWidget* parent = nullptr);
    ~Tfrm_Main() override;

    // The creation steps, in order: device records, language table, settings, UDP search
    // object. A step that fails shows its error; the steps after it are skipped.
    void FormCreate() { control_->FormCreate(); }
    void FormCreate(StartInputs inputs) { control_->FormCreate(std::move(inputs)); }
    // Before FormCreate: the UDP search object's options (tests give loopback addresses and
    // their own port) and the serial port lister of the settings load.
    void SetNetOptions(EndpointSetOptions options) {
        presenter_->SetNetOptions(std::move(options));
    }
    void SetPortLister(PortLister lister) { control_->SetPortLister(std::move(lister)); }
    // The closing steps, once: UDP search object, settings save and release, language table.
    void FormClose();

    void SetAboutWindow(Tfrm_About* about);
    // The program's own About window, made (with its creation steps) when it is first shown:
    // most sessions never open it.
    void MakeAboutWindowWhenFirstShown() { makeAbout_ = true; }
    Tfrm_About* AboutWindow() const;
    void SetMessageSink(MessageSink sink) { messageSink_ = std::move(sink); }
    // Shows `text` through the message sink (a message box unless replaced).
    void ShowMessage(const QString& text, bool isError);

    // The views the presenter works on (tests read and drive them here too).
    void LogAdd(const std::string& text) { textViews_->LogAdd(text); }
    void LogSet(const std::string& text) { textViews_->LogSet(text); }
    void HexAdd(const std::string& text) { textViews_->HexAdd(text); }
    void HexSet(const std::string& text) { textViews_->HexSet(text); }
    QString LogText() const { return textViews_->LogText(); }
    QString HexText() const { return textViews_->HexText(); }
    void ClearRows() { devices_->ClearRows(); }
    void AddRow(const std::string& ip, const std::string& mac, const std::string& version) {
        devices_->AddRow(ip, mac, version);
    }
    int RowCount() const { return devices_->RowCount(); }
    int SelectedRow() const { return devices_->SelectedRow(); }
    void SelectRow(int row) { devices_->SelectRow(row); }
    std::string RowIp(int row) const { return devices_->RowIp(row); }
    std::string RowMac(int row) const { return devices_->RowMac(row); }
    void ClearItems() { ports_->ClearItems(); }
    std::vector<std::string> Items() const { return ports_->Items(); }

    // IParamForm
    ParamForm GetForm() const override;
    void SetForm(const ParamForm& form) override;
    void SetFormText(std::string ParamForm::*member, const std::string& text) override;

    // The settings: the Help menu check mark RealTimeHelp, how long hints stay and whether
    // they are shown, the port list's first entry (replaced, or added to an empty list, and
    // selected; the other entries stay) and the text the port list shows.
    bool RealTimeHelpChecked() const override;
    void SetRealTimeHelpChecked(bool on) override;
    void SetFirstPortEntry(const std::string& name) override;
    std::string PortText() const override;
    // Puts a settings value on the window: language, help switch and hints, port list, form,
    // then the texts of that language.
    void ApplySettings(const Settings& settings) { control_->ApplySettings(settings); }
    // The settings value of the window as it is now (the set code as read at start-up).
    Settings CurrentSettings() const { return control_->CurrentSettings(); }
    // The settings file between the settings load of FormCreate and FormClose; null outside.
    const TIniFile* SettingsFile() const { return control_->SettingsFile(); }

    // Texts of the current language on this window; ApplyAllTexts also on the About window.
    void ApplyMainTexts() override;
    void ApplyAllTexts();

    // The expand switch of btn_More.
    bool Expanded() const { return control_->Expanded(); }
    void ToggleExpand() { control_->ToggleExpand(); }
    int OuterWidth() const { return width() + kBorderWidth; }

    THintBalloons* Hints() const { return hints_; }

    // Runs a command of a button, menu item, popup item or the copy label. An error it raises
    // reaches the caller; a user's click on a button or popup item shows it in an error box,
    // a menu item swallows it. The serial commands wait 2000 ms with events flowing, so other
    // commands run nested in them.
    void Run(Command command) { control_->Run(command); }
    // Runs the command of the device list's popup item.
    void lv_NetDev_RightClick(QAction* item);

    // Restores a minimised window and brings the window, or the dialog it shows, to the front.
    void BringToFront();

    // The steps that ran: for tests and for the closing sequence.
    bool LanguageTableCreated() const { return control_->LanguageTableCreated(); }
    bool SettingsLoaded() const { return control_->SettingsLoaded(); }
    bool Closed() const { return control_->Closed(); }
    NetSession* Net() const { return presenter_ ? presenter_->Net() : nullptr; }
    TComm& Cm1() { return *cm1_; }
    MainPresenter& Presenter() { return *presenter_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The controls and menus from the layout tables, the members below bound to them, the
    // commands and handlers wired.
    void BindControls();
    void WireCommands();
    void ApplyClientWidth(int outerWidth);

    // IMainWindowShell
    void ApplyAboutTexts() override;
    void ShowMessageBox(const std::string& text, bool isError) override;
    void ShowExpanded(bool expanded, int outerWidth) override;
    void SetDestinationEnabled(bool enabled) override;
    void SetHints(bool shown, int hidePauseMs) override;
    void FocusLog() override;
    void CloseWindow() override;
    bool AboutShowing() const override;
    void RaiseAbout() override;
    void ShowAboutModal() override;
    void OpenWebAddress(const std::string& address) override;
    void SetClipboard(const std::string& text) override;
    std::string HexViewText() const override;
    bool WaitMs(int ms) override;

    // Controls the wiring and the parameter and settings methods use (named as their
    // objectName); the others are reached by name through the layout tables.
    QWidget* client_ = nullptr;
    QGroupBox *grp_Param = nullptr, *grp_More = nullptr;
    QComboBox *cbb_ModuleWork = nullptr, *cbb_P = nullptr, *cbb_D = nullptr, *cbb_S = nullptr,
              *cbb_SelectCom = nullptr;
    QLineEdit *edt_ModuleIP = nullptr, *edt_Mask = nullptr, *edt_Gateway = nullptr,
              *edt_BaudRate = nullptr, *edt_ModulePort = nullptr, *edt_DeIP = nullptr,
              *edt_DePort = nullptr, *edt_ID = nullptr;
    QCheckBox *chk_ConnSendId = nullptr, *chk_DataWithId = nullptr, *chk_RS485 = nullptr,
              *chk_RS422 = nullptr, *chk_Reset = nullptr, *chk_Link = nullptr, *chk_Index = nullptr,
              *chk_RFC2217 = nullptr;
    QPushButton* btn_More = nullptr;
    QPlainTextEdit *mmo_Log = nullptr, *mmo_Hex = nullptr;
    QTreeWidget* lv_NetDev = nullptr;
    QMenu* pm_NetDev = nullptr;
    QAction* RealTimeHelp_ = nullptr;
    QTimer tmr_ComRcv;

    // The presenter's views over the controls above.
    std::unique_ptr<TTextViews> textViews_;
    std::unique_ptr<TDeviceListView> devices_;
    std::unique_ptr<TPortListView> ports_;
    std::unique_ptr<TReplyTimer> replyTimer_;

    // Objects held for the window's life. The dispatcher outlives every object that posts
    // to it (it is a child object, deleted after the members below).
    TGuiDispatcher* dispatcher_ = nullptr;
    std::unique_ptr<TComm> cm1_;
    std::unique_ptr<MainPresenter> presenter_;
    std::unique_ptr<MainWindowControl> control_;
    THintBalloons* hints_ = nullptr;
    TKeyRuleFilter* keyFilter_ = nullptr;
    QPointer<Tfrm_About> about_;
    bool makeAbout_ = false;
    std::unique_ptr<Tfrm_About> ownAbout_;
    MessageSink messageSink_;
    std::unique_ptr<TParamWidgets> paramWidgets_;
};

// The application title (the text of the task-bar entry; also the caption of message boxes).
QString AppTitle();
void SetAppTitle(const QString& title);

}  // namespace brenik::ui
