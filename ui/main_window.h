// Tfrm_Main: the program's working window. It holds the parameter controls, the device list,
// the serial port list, the command buttons and the two text views, and implements the core's
// interfaces over them (the views, the parameter form, the device list), so that the shared
// operations of the core read and write the real controls.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "params/param_form.h"
#include "present/main_presenter.h"
#include "present/views.h"
#include "settings/settings.h"
#include "ui/bounded_text_view.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace brenik {

class TClickLabel;
class TGuiDispatcher;
class THintBalloons;
class TParamWidgets;
class Tfrm_About;

// How the window shows a message box: an error report (start-up and closing failures) or a
// help text. Tests replace it so that nothing blocks.
using MessageSink = std::function<void(const QString& text, bool isError)>;
// The machine's serial port names, in list order (serial/ provides ListComPorts).
using PortLister = std::function<std::vector<std::string>()>;

class Tfrm_Main : public QMainWindow,
                  public IViews,
                  public IParamForm,
                  public IDeviceList,
                  public IComTimer,
                  public IComPortList {
    Q_OBJECT
  public:
    // Window geometry: the client area below the menu is 620 x 582 pixels collapsed. The outer
    // width of a window with a single border is 6 pixels more than its client width.
    static constexpr int kClientHeight = 582;
    static constexpr int kBorderWidth = 6;
    static constexpr int kCollapsedOuterWidth = 626;  // left of grp_More + 5
    static constexpr int kExpandedOuterWidth = 866;   // grp_More right + left of grp_Param + 5

    explicit Tfrm_Main(QWidget* parent = nullptr);
    ~Tfrm_Main() override;

    // The creation steps, in order: device records, language table, settings, UDP search
    // object. A step that fails shows its error; the steps after it are skipped.
    void FormCreate();
    // Before FormCreate: the UDP search object's options (tests give loopback addresses and
    // their own port) and the serial port lister of the settings load.
    void SetNetOptions(EndpointSetOptions options) { presenter_->SetNetOptions(std::move(options)); }
    void SetPortLister(PortLister lister) { portLister_ = std::move(lister); }
    // The closing steps, once: UDP search object, settings save and release, language table.
    void FormClose();

    void SetAboutWindow(Tfrm_About* about);
    Tfrm_About* AboutWindow() const;
    void SetMessageSink(MessageSink sink) { messageSink_ = std::move(sink); }
    // Shows `text` through the message sink (a message box unless replaced).
    void ShowMessage(const QString& text, bool isError);

    // IViews: the operation log mmo_Log and the data-stream view mmo_Hex.
    void LogAdd(const std::string& text) override;
    void LogSet(const std::string& text) override;
    void HexAdd(const std::string& text) override;
    void HexSet(const std::string& text) override;
    QString LogText() const;
    QString HexText() const;

    // IParamForm
    ParamForm GetForm() const override;
    void SetForm(const ParamForm& form) override;

    // The settings: the Help menu check mark RealTimeHelp, how long hints stay and whether
    // they are shown, the port list's first entry (replaced, or added to an empty list, and
    // selected; the other entries stay) and the text the port list shows.
    bool RealTimeHelpChecked() const;
    void SetRealTimeHelpChecked(bool on);
    void SetHintHidePause(int ms);
    void SetShowHints(bool on);
    void SetFirstPortEntry(const std::string& name);
    std::string PortText() const;
    // Puts a settings value on the window: language, help switch and hints, port list, form,
    // then the texts of that language.
    void ApplySettings(const Settings& settings);
    // The settings value of the window as it is now (the set code as the file holds it).
    Settings CurrentSettings() const;
    // The settings file between the settings load of FormCreate and FormClose; null outside.
    const TIniFile* SettingsFile() const { return settingsFile_.get(); }

    // IComTimer (tmr_ComRcv)
    void Enable() override;
    void Disable() override;
    bool IsEnabled() const override;

    // IComPortList (cbb_SelectCom)
    void ClearItems() override;
    void AddItem(const std::string& text) override;
    std::vector<std::string> Items() const override;
    int SelectedIndex() const override;
    void SelectIndex(int index) override;
    std::string SelectedText() const override;

    // IDeviceList (lv_NetDev)
    void ClearRows() override;
    void AddRow(const std::string& ip, const std::string& mac, const std::string& version) override;
    int RowCount() const override;
    int SelectedRow() const override;
    void SelectRow(int row) override;
    std::string RowIp(int row) const override;
    std::string RowMac(int row) const override;

    // Texts of the current language on this window; ApplyAllTexts also on the About window.
    void ApplyMainTexts();
    void ApplyAllTexts();

    // The expand switch of btn_More.
    bool Expanded() const { return expanded_; }
    void ToggleExpand();
    int OuterWidth() const { return width() + kBorderWidth; }

    THintBalloons* Hints() const { return hints_; }

    // The shared handlers: buttons by name, main-menu items by tag, popup items by name,
    // help labels by tag. TriggerButton runs the button handler as if that button was
    // clicked (it need not be visible). An error raised by BtnClick or lv_NetDev_RightClick reaches
    // the caller; a user's click shows it in an error box. MenuClick swallows every error.
    // The serial commands wait 2000 ms with events flowing, so handlers run nested in them.
    void BtnClick(const QString& name);
    void TriggerButton(const QString& name) { BtnClick(name); }
    void MenuClick(QAction* item);
    void lv_NetDev_RightClick(QAction* item);
    void lbl_HelpClick(int tag);

    // The other handlers of the window's controls.
    void cbb_ModuleWorkChange(int index);  // a work mode chosen by the user
    void cbb_SelectComDropDown();
    void cbb_SelectComCloseUp();
    void lv_NetDevClick();
    void lv_NetDevMouseMove();
    void lbl_HexCopyClick();
    void tmr_ComRcvTimer();
    // Key filters of the number edits: whether the typed character is taken.
    static bool OnlyNumKeyPress(char16_t c);
    static bool OnlyNumOrDotKeyPress(char16_t c);

    // Restores a minimised window and brings the window, or the dialog it shows, to the front.
    void BringToFront();

    // The steps that ran: for tests and for the closing sequence.
    bool LanguageTableCreated() const { return languageTableCreated_; }
    bool SettingsLoaded() const { return settingsLoaded_; }
    bool Closed() const { return closed_; }
    NetSession* Net() const { return presenter_ ? presenter_->Net() : nullptr; }
    TComm& Cm1() { return *cm1_; }
    MainPresenter& Presenter() { return *presenter_; }

    TGuiDispatcher& Dispatcher() const { return *dispatcher_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildControls();
    void BuildMenus();
    QGroupBox* NewGroup(const char* name, const QRect& rect, QWidget* parent);
    QLabel* NewLabel(const char* name, const QRect& rect, QWidget* parent,
                     Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
    TClickLabel* NewClickLabel(const char* name, const QPoint& pos, QWidget* parent, int tag,
                               bool bold);
    QLineEdit* NewEdit(const char* name, const QRect& rect, QWidget* parent, int maxLength = 0);
    QComboBox* NewCombo(const char* name, const QRect& rect, QWidget* parent);
    QCheckBox* NewCheck(const char* name, const QRect& rect, QWidget* parent,
                        const QString& caption);
    QPushButton* NewButton(const char* name, const QRect& rect, QWidget* parent);
    QAction* NewItem(QMenu* menu, const char* name, int tag);
    void ApplyClientWidth(int outerWidth);
    void PlaceFrameLabel(QLabel* label, QGroupBox* group);
    void ReportError(const std::exception& e);
    // Runs a handler for a user action; an error it raises is shown in an error box.
    void RunHandler(const std::function<void()>& handler);
    // Menu "Refresh Local IP": endpoints again, and the addresses in the log.
    void RefreshLocalIps();
    // The set code of network set frames, from the settings file.
    std::string CurrentSetCode() const;

    // Controls (named as their objectName).
    QWidget* client_ = nullptr;
    QGroupBox *grp_Param = nullptr, *grp_Log = nullptr, *grp_ShowMore = nullptr,
              *grp_ComSet = nullptr, *grp_NetSet = nullptr, *grp_More = nullptr, *grp_ID = nullptr,
              *grp_Special = nullptr, *grp_Hex = nullptr, *grp_Hide = nullptr;
    QLabel *lbl_ModuleWork = nullptr, *lbl_ModuleIP = nullptr, *lbl_Mask = nullptr,
           *lbl_Gateway = nullptr, *lbl_BaudRate = nullptr, *lbl_PDS = nullptr,
           *lbl_ModulePort = nullptr, *lbl_DeIP = nullptr, *lbl_DePort = nullptr,
           *lbl_SelectCom = nullptr, *lbl_NetDev = nullptr, *lbl_More = nullptr, *lbl_ID = nullptr;
    TClickLabel *lbl_Param = nullptr, *lbl_ComSetHelp = nullptr, *lbl_ComSet = nullptr,
                *lbl_NetSet = nullptr, *lbl_HelpID = nullptr, *lbl_HexCopy = nullptr;
    QComboBox *cbb_ModuleWork = nullptr, *cbb_P = nullptr, *cbb_D = nullptr, *cbb_S = nullptr,
              *cbb_SelectCom = nullptr;
    QLineEdit *edt_ModuleIP = nullptr, *edt_Mask = nullptr, *edt_Gateway = nullptr,
              *edt_BaudRate = nullptr, *edt_ModulePort = nullptr, *edt_DeIP = nullptr,
              *edt_DePort = nullptr, *edt_ID = nullptr;
    QCheckBox *chk_ConnSendId = nullptr, *chk_DataWithId = nullptr, *chk_RS485 = nullptr,
              *chk_RS422 = nullptr, *chk_Reset = nullptr, *chk_Link = nullptr, *chk_Index = nullptr,
              *chk_RFC2217 = nullptr;
    QPushButton *btn_More = nullptr, *btn_ComRead = nullptr, *btn_ComSet = nullptr,
                *btn_NetScan = nullptr, *btn_NetSet = nullptr, *btn_NetRead = nullptr,
                *btn_OpenCom = nullptr, *btn_CloseCom = nullptr, *btn_Ini = nullptr,
                *btn_NetDefault = nullptr;
    QPlainTextEdit *mmo_Log = nullptr, *mmo_Hex = nullptr;
    // What the program writes into mmo_Log and mmo_Hex, bounded against floods.
    std::optional<TBoundedTextView> logView_, hexView_;
    QTreeWidget* lv_NetDev = nullptr;
    QMenu *pm_NetDev = nullptr, *N2 = nullptr, *N22 = nullptr, *N3 = nullptr;
    QAction *N14 = nullptr, *N43 = nullptr, *N1 = nullptr, *N7 = nullptr, *N_hide = nullptr,
            *N6 = nullptr, *English2 = nullptr, *N17 = nullptr, *RealTimeHelp_ = nullptr,
            *N29 = nullptr;
    QAction *ReadTheParam = nullptr, *SetTheParam = nullptr, *NetDefault = nullptr,
            *CopyTheMac = nullptr, *CopeAllMac = nullptr;
    QTimer tmr_ComRcv;

    // Objects held for the window's life. The dispatcher outlives every object that posts
    // to it (it is a child object, deleted after the members below).
    TGuiDispatcher* dispatcher_ = nullptr;
    PortLister portLister_;
    std::unique_ptr<TComm> cm1_;
    std::unique_ptr<MainPresenter> presenter_;
    THintBalloons* hints_ = nullptr;
    QPointer<Tfrm_About> about_;
    MessageSink messageSink_;
    bool expanded_ = false;
    bool languageTableCreated_ = false;
    bool settingsLoaded_ = false;
    std::unique_ptr<TIniFile> settingsFile_;
    std::unique_ptr<TParamWidgets> paramWidgets_;
    bool closed_ = false;
};

// The application title (the text of the task-bar entry; also the caption of message boxes).
QString AppTitle();
void SetAppTitle(const QString& title);

}  // namespace brenik
