#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <optional>

#include "core/sys_error.h"
#include "lang/lang.h"
#include "present/window_rules.h"
#include "protocol/params.h"
#include "ui/about_window.h"
#include "ui/click_label.h"
#include "ui/gui_dispatcher.h"
#include "ui/hint_balloon.h"
#include "ui/key_filter.h"
#include "ui/main_layout.h"
#include "ui/param_widgets.h"
#include "ui/port_combo.h"
#include "ui/ui_fonts.h"
#include "ui/version.h"
#include "ui/wait_ms.h"
#include "ui/web_address.h"

namespace brenik {

namespace {

QString& AppTitleText() {
    static QString title = QStringLiteral("Brenik-Tavrix-Setup");
    return title;
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}
QString T(std::string_view key) {
    return Q(LangText(key));
}

// The command of the button or menu item with that object name in the layout tables.
std::optional<Command> ButtonCommand(const QString& name) {
    for (const ControlRow& row : MainControls()) {
        if (row.kind == ControlKind::Button && name == QLatin1String(row.name)) {
            return row.extra.command;
        }
    }
    return std::nullopt;
}
std::optional<Command> MenuItemCommand(const QString& name) {
    for (const MenuRow& row : MainMenus()) {
        if (row.kind == MenuKind::Item && name == QLatin1String(row.name)) return row.command;
    }
    return std::nullopt;
}

}  // namespace

QString AppTitle() {
    return AppTitleText();
}
void SetAppTitle(const QString& title) {
    AppTitleText() = title;
}

Tfrm_Main::Tfrm_Main(QWidget* parent) : QMainWindow(parent) {
    setObjectName("frm_Main");
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(MainFont());
    dispatcher_ = new TGuiDispatcher(this);
    hints_ = new THintBalloons(this);
    keyFilter_ = new TKeyRuleFilter(this);
    messageSink_ = [this](const QString& text, bool isError) {
        if (isError) {
            QMessageBox::critical(this, AppTitle(), text);
        } else {
            QMessageBox::information(this, AppTitle(), text);
        }
    };
    BuildMenus(this, MainMenus());
    client_ = new QWidget(this);
    client_->setObjectName(kClientName);
    setCentralWidget(client_);
    BuildControls(client_, MainControls(), keyFilter_);
    BindControls();
    paramWidgets_ = std::make_unique<TParamWidgets>(*this);

    tmr_ComRcv.setObjectName("tmr_ComRcv");
    tmr_ComRcv.setInterval(kComReplyTimeoutMs);
    tmr_ComRcv.setSingleShot(false);

    // The serial component lives with the window; it holds a port open only during a command.
    cm1_ = std::make_unique<TComm>(*dispatcher_);
    SerialSession::ConfigurePort(*cm1_);
    textViews_ = std::make_unique<TTextViews>(mmo_Log, mmo_Hex);
    devices_ = std::make_unique<TDeviceListView>(lv_NetDev);
    ports_ = std::make_unique<TPortListView>(cbb_SelectCom);
    replyTimer_ = std::make_unique<TReplyTimer>(&tmr_ComRcv);
    presenter_ = std::make_unique<MainPresenter>(
        PresenterViews{*textViews_, *devices_, *this, *replyTimer_, *ports_}, *dispatcher_, *cm1_);
    WireCommands();
    portLister_ = [] { return ListComPorts(); };

    // Every start is collapsed.
    expanded_ = true;
    ToggleExpand();
    // Centred on the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect avail = screen->availableGeometry();
        move(avail.center() - QPoint(width() / 2, height() / 2));
    }
}

Tfrm_Main::~Tfrm_Main() {
    FormClose();
    // Threads first: the serial component joins its threads before the dispatcher goes.
    presenter_.reset();
    cm1_.reset();
    dispatcher_->Close();
}

// ---------------------------------------------------------------------------------------------
// Wiring

void Tfrm_Main::BindControls() {
    auto bind = [this](auto*& member, const char* name) {
        member =
            Named<std::remove_pointer_t<std::remove_reference_t<decltype(member)>>>(this, name);
        Q_ASSERT(member != nullptr);
    };
    bind(grp_Param, "grp_Param");
    bind(grp_More, "grp_More");
    bind(cbb_ModuleWork, "cbb_ModuleWork");
    bind(edt_ModuleIP, "edt_ModuleIP");
    bind(edt_Mask, "edt_Mask");
    bind(edt_Gateway, "edt_Gateway");
    bind(edt_BaudRate, "edt_BaudRate");
    bind(cbb_P, "cbb_P");
    bind(cbb_D, "cbb_D");
    bind(cbb_S, "cbb_S");
    bind(edt_ModulePort, "edt_ModulePort");
    bind(edt_DeIP, "edt_DeIP");
    bind(edt_DePort, "edt_DePort");
    bind(edt_ID, "edt_ID");
    bind(chk_ConnSendId, "chk_ConnSendId");
    bind(chk_DataWithId, "chk_DataWithId");
    bind(chk_RS485, "chk_RS485");
    bind(chk_RS422, "chk_RS422");
    bind(chk_Reset, "chk_Reset");
    bind(chk_Link, "chk_Link");
    bind(chk_Index, "chk_Index");
    bind(chk_RFC2217, "chk_RFC2217");
    bind(cbb_SelectCom, "cbb_SelectCom");
    bind(btn_More, "btn_More");
    bind(mmo_Log, "mmo_Log");
    bind(mmo_Hex, "mmo_Hex");
    bind(lv_NetDev, "lv_NetDev");
    bind(pm_NetDev, "pm_NetDev");
    bind(RealTimeHelp_, "RealTimeHelp");
}

void Tfrm_Main::WireCommands() {
    // Buttons and the copy label run their command; help labels show their text.
    for (const ControlRow& row : MainControls()) {
        if (row.kind == ControlKind::Button && row.extra.command) {
            auto* b = Named<QPushButton>(client_, row.name);
            const Command c = *row.extra.command;
            connect(b, &QPushButton::clicked, this, [this, c] { RunHandler([&] { Run(c); }); });
        } else if (row.kind == ControlKind::ClickLabel) {
            auto* l = Named<TClickLabel>(client_, row.name);
            if (row.extra.command) {
                const Command c = *row.extra.command;
                connect(l, &TClickLabel::clicked, this, [this, c] { Run(c); });
            } else if (row.extra.helpKey != nullptr) {
                const char* key = row.extra.helpKey;
                connect(l, &TClickLabel::clicked, this,
                        [this, key] { ShowMessage(T(key), false); });
            }
        }
    }
    // Menu items: a checkable item has inverted its check mark before.
    for (const MenuRow& row : MainMenus()) {
        if (row.kind != MenuKind::Item || !row.command) continue;
        QAction* a = Named<QAction>(this, row.name);
        const Command c = *row.command;
        if (row.extra.reportsErrors) {
            connect(a, &QAction::triggered, this, [this, c] { RunHandler([&] { Run(c); }); });
        } else {
            connect(a, &QAction::triggered, this, [this, c] { RunMenuCommand(c); });
        }
    }

    // Only a choice of the user (not a value set by the program) runs the work-mode rule.
    connect(cbb_ModuleWork, &QComboBox::activated, this, &Tfrm_Main::WorkModeChosen);
    // Each drop-down lists the ports present now; closing it with nothing chosen selects the
    // first entry.
    auto* ports = static_cast<TPortCombo*>(cbb_SelectCom);
    // (A list closed while the window is destroyed finds no presenter any more.)
    connect(ports, &TPortCombo::DroppingDown, this, [this] {
        if (presenter_) presenter_->RefillComList();
    });
    connect(ports, &TPortCombo::ClosedUp, this, [this] {
        if (presenter_) presenter_->ComListCloseUp();
    });
    // The device list: a click on a row reads it, a right click shows the popup, moving the
    // mouse over it gives it the focus.
    lv_NetDev->viewport()->installEventFilter(this);
    connect(lv_NetDev, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        pm_NetDev->popup(lv_NetDev->viewport()->mapToGlobal(pos));
    });
    connect(lv_NetDev, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem*, int) { RunHandler([this] { Run(Command::NetRead); }); });
    connect(&tmr_ComRcv, &QTimer::timeout, this, [this] {
        if (presenter_) presenter_->ComRcvTimeout();
    });
}

// ---------------------------------------------------------------------------------------------
// Creation and closing

void Tfrm_Main::ReportError(const std::exception& e) {
    // A language file error carries the system's text only: say which file, in the words
    // the settings file's errors use.
    if (const auto* file = dynamic_cast<const LangFileError*>(&e)) {
        ShowMessage(Q(file->path() + ": " + FileReadErrorText(file->error())), true);
        return;
    }
    ShowMessage(Q(e.what()), true);
}

void Tfrm_Main::ShowMessage(const QString& text, bool isError) {
    if (messageSink_) messageSink_(text, isError);
}

void Tfrm_Main::FormCreate() {
    bool textsApplied = false;
    try {
        // 1. The device records, empty (a new presenter has no network session yet).
        presenter_->CloseNetSession();
        // 2. The language table: built-in texts, then the language file (written when absent).
        try {
            CreateLanguageTable();
            languageTableCreated_ = true;
            presenter_->SetTexts(LanguageTable());
        } catch (const std::exception& e) {
            // The table is installed with its built-in layer even when the file failed. The
            // failure is said and start-up goes on: without the settings the form would stay
            // empty and the user's values would not be saved at the end.
            languageTableCreated_ = LanguageTable() != nullptr;
            presenter_->SetTexts(LanguageTable());
            ReportError(e);
        }
        // 3. The settings: language, help switch, port, parameters; then the texts.
        settingsFile_ = std::make_unique<TIniFile>(SettingsFilePath());
        // A settings file that cannot be read (a device, a FIFO, far too large) is said, and
        // the defaults are used.
        if (std::string problem = SettingsReadProblem(*settingsFile_); !problem.empty())
            ShowMessage(Q(problem), true);
        std::vector<std::string> ports = portLister_ ? portLister_() : std::vector<std::string>{};
        ApplySettings(ReadSettings(*settingsFile_, {SystemIsChinese(), DefaultPortEntry(ports)}));
        settingsLoaded_ = true;
        textsApplied = true;
        // 4. The UDP search object: one endpoint per local address.
        presenter_->OpenNetSession();
    } catch (const std::exception& e) {
        ReportError(e);
    }
    // A failed step leaves the later objects uncreated; the window still shows its captions,
    // from the built-in texts in the system's language.
    if (!textsApplied && LanguageTable() != nullptr) {
        LanguageTable()->IsChinese = SystemIsChinese();
        ApplyMainTexts();
    }
}

void Tfrm_Main::FormClose() {
    if (closed_) return;
    closed_ = true;
    hints_->HideHint();
    tmr_ComRcv.stop();
    // 1. The UDP search object (its endpoints' threads end here).
    presenter_->CloseNetSession();
    // 2-3. Save and release the settings, when they were loaded.
    if (settingsLoaded_) {
        settingsLoaded_ = false;
        try {
            if (settingsFile_) WriteSettings(*settingsFile_, CurrentSettings());
        } catch (const std::exception& e) {
            ReportError(e);
        }
        settingsFile_.reset();
    }
    // 4. The language table.
    if (languageTableCreated_) {
        languageTableCreated_ = false;
        presenter_->SetTexts(nullptr);
        ReleaseLanguageTable();
    }
}

void Tfrm_Main::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

// ---------------------------------------------------------------------------------------------
// Parameter form

ParamForm Tfrm_Main::GetForm() const {
    return paramWidgets_->Get();
}

void Tfrm_Main::SetForm(const ParamForm& f) {
    paramWidgets_->Set(f);
}

void Tfrm_Main::ApplySettings(const Settings& s) {
    if (TLangList* table = LanguageTable()) table->IsChinese = s.Chinese;
    SetRealTimeHelpChecked(s.RealTimeHelp);
    SetHintHidePause(kHintHidePauseMs);
    SetShowHints(s.RealTimeHelp);
    SetFirstPortEntry(s.LocalCom);
    SetForm(s.Form);
    ApplyMainTexts();
}

Settings Tfrm_Main::CurrentSettings() const {
    Settings s;
    const TLangList* table = LanguageTable();
    s.Chinese = table != nullptr && table->IsChinese;
    s.RealTimeHelp = RealTimeHelpChecked();
    s.LocalCom = PortText();
    s.Form = GetForm();
    s.SetCode = settingsFile_ ? ReadSetCode(*settingsFile_) : std::string(kDefaultSetCode);
    return s;
}

std::string Tfrm_Main::CurrentSetCode() const {
    return ReadSetCode(settingsFile_ ? *settingsFile_ : TIniFile(SettingsFilePath()));
}

// ---------------------------------------------------------------------------------------------
// Settings form

bool Tfrm_Main::RealTimeHelpChecked() const {
    return RealTimeHelp_->isChecked();
}

void Tfrm_Main::SetRealTimeHelpChecked(bool on) {
    RealTimeHelp_->setChecked(on);
}

void Tfrm_Main::SetHintHidePause(int ms) {
    hints_->SetHidePause(ms);
}

void Tfrm_Main::SetShowHints(bool on) {
    hints_->SetEnabled(on);
}

void Tfrm_Main::SetFirstPortEntry(const std::string& name) {
    if (cbb_SelectCom->count() == 0) {
        cbb_SelectCom->addItem(Q(name));
    } else {
        cbb_SelectCom->setItemText(0, Q(name));
    }
    cbb_SelectCom->setCurrentIndex(0);
}

std::string Tfrm_Main::PortText() const {
    return cbb_SelectCom->currentText().toStdString();
}

// ---------------------------------------------------------------------------------------------
// Texts

void Tfrm_Main::ApplyMainTexts() {
    const Texts texts(LanguageTable());
    // Caption and application title.
    setWindowTitle(Q(MainTitle(texts, GetVersionText())));
    SetAppTitle(Q(ApplicationTitle(texts)));
    // Menus, popup, labels, group frames, buttons, check boxes and hints by name.
    ApplyTexts(this, MainTexts(), texts);
    PlaceFrameLabels(this, FrameLabels());
    // The expand button follows the expand flag.
    btn_More->setText(T(ExpandSwitchKey(expanded_)));
    QStringList columns;
    for (const char* key : DeviceColumnKeys()) columns << T(key);
    lv_NetDev->setHeaderLabels(columns);
    textViews_->SetChinese(texts.Table() != nullptr && texts.Table()->IsChinese);
    ShowLogHelp(*textViews_, texts);
}

void Tfrm_Main::SetAboutWindow(Tfrm_About* about) {
    about_ = about;
}

Tfrm_About* Tfrm_Main::AboutWindow() const {
    return about_.data();
}

void Tfrm_Main::ApplyAllTexts() {
    ApplyMainTexts();
    if (about_ != nullptr) about_->ApplyAboutTexts();
}

// ---------------------------------------------------------------------------------------------
// Expand switch

void Tfrm_Main::ApplyClientWidth(int outerWidth) {
    const int clientWidth = outerWidth - kBorderWidth;
    client_->setFixedSize(clientWidth, kClientHeight);
    // The window takes the size of the menu bar plus the client area, and keeps it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
}

void Tfrm_Main::ToggleExpand() {
    expanded_ = !expanded_;
    btn_More->setText(T(ExpandSwitchKey(expanded_)));
    const int outer =
        expanded_ ? grp_More->x() + grp_More->width() + grp_Param->x() + 5 : grp_More->x() + 5;
    ApplyClientWidth(outer);
    for (const char* name : ExpandedGroups()) Named<QWidget>(client_, name)->setVisible(expanded_);
}

// ---------------------------------------------------------------------------------------------
// Commands

void Tfrm_Main::Run(Command command) {
    switch (command) {
        // The buttons' commands: afterwards the log has the focus.
        case Command::NetScan:
            presenter_->NetScanCommand();
            break;
        case Command::NetSet:
            presenter_->NetSetCommand(CurrentSetCode());
            break;
        case Command::NetRead:
            if (!presenter_->NetReadCommand()) return;  // no row: the log keeps no focus here
            break;
        case Command::NetDefault:
            presenter_->NetDefaultCommand(CurrentSetCode());
            break;
        case Command::ComRead:
        case Command::ComSet:
            if (!RunComCommand(command == Command::ComRead)) return;
            break;
        case Command::OpenCom:
            presenter_->OpenComCommand();
            break;
        case Command::CloseCom:
            presenter_->CloseComCommand();
            break;
        case Command::More:
            ToggleExpand();
            break;
        case Command::SaveSettings:
            if (settingsFile_) WriteSettings(*settingsFile_, CurrentSettings());
            break;
        // The other commands leave the focus where it is.
        case Command::LoadDefaults:
            SetForm(LoadDefaultParams());
            return;
        case Command::Quit:
            close();
            return;
        case Command::RefreshLocalIps:
            // A search object that could not be created at start-up (port taken) is created
            // now, so that the refresh the send-failure text asks for also recovers from that.
            presenter_->RefreshLocalIps();
            return;
        case Command::SwitchLanguage:
            SwitchLanguage();
            return;
        case Command::About:
            ShowAboutWindow();
            return;
        case Command::LastVersion:
            // The download page of the current language; only web addresses are opened.
            OpenWebAddress(Q(DownloadPage(Texts(LanguageTable()))), true);
            return;
        case Command::RealTimeHelp:
            // The item's check mark has been inverted by the menu already.
            SetHintHidePause(kHintHidePauseMs);
            SetShowHints(RealTimeHelp_->isChecked());
            return;
        case Command::CopyMac:
            if (auto mac = SelectedMacText(*devices_)) {
                QGuiApplication::clipboard()->setText(Q(*mac));
            }
            return;
        case Command::CopyAllMacs:
            if (auto macs = AllMacsText(*devices_)) {
                QGuiApplication::clipboard()->setText(Q(*macs));
            }
            return;
        case Command::CopyHex:
            QGuiApplication::clipboard()->setText(mmo_Hex->toPlainText());
            return;
    }
    mmo_Log->setFocus();
}

void Tfrm_Main::TriggerButton(const QString& name) {
    if (auto command = ButtonCommand(name)) Run(*command);
}

void Tfrm_Main::lv_NetDev_RightClick(QAction* item) {
    if (item == nullptr) return;
    if (auto command = MenuItemCommand(item->objectName())) Run(*command);
}

bool Tfrm_Main::RunComCommand(bool read) {
    QPointer<Tfrm_Main> alive(this);
    presenter_->ComCommand(read, [&](int ms) {
        WaitMs(ms);
        return !alive.isNull();
    });
    return !alive.isNull();
}

void Tfrm_Main::RunHandler(const std::function<void()>& handler) {
    // The application's error report for a user action that raised an error.
    try {
        handler();
    } catch (const std::exception& e) {
        ReportError(e);
    } catch (...) {
        ShowMessage(QStringLiteral("Unknown error"), true);
    }
}

void Tfrm_Main::RunMenuCommand(Command command) {
    try {
        Run(command);
    } catch (...) {
        // Errors of menu commands are not shown.
    }
}

void Tfrm_Main::SwitchLanguage() {
    TLangList* table = LanguageTable();
    if (table == nullptr) return;
    brenik::SwitchLanguage(
        *table, [this] { ApplyAllTexts(); },
        [this, table] {
            if (settingsFile_) WriteLanguageSetting(*settingsFile_, table->IsChinese);
        });
}

void Tfrm_Main::ShowAboutWindow() {
    if (about_ == nullptr) return;
    if (about_->isVisible()) {
        about_->raise();
        about_->activateWindow();
    } else {
        about_->exec();
    }
}

void Tfrm_Main::WorkModeChosen(int index) {
    const bool used = WorkModeUsesDestination(index);
    for (const char* name : DestinationControls()) Named<QWidget>(client_, name)->setEnabled(used);
}

// ---------------------------------------------------------------------------------------------
// Window

void Tfrm_Main::BringToFront() {
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    // A dialog of this window (the About window, a message box) comes in front of it.
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* front = modal;
    if (front == nullptr && about_ != nullptr && about_->isVisible()) front = about_;
    if (front != nullptr && front != this && front->isVisible() && front->isEnabled()) {
        front->raise();
        front->activateWindow();
    }
}

bool Tfrm_Main::eventFilter(QObject* watched, QEvent* event) {
    // Moving the mouse over the device list gives it the keyboard focus.
    if (event->type() == QEvent::MouseMove && watched == lv_NetDev->viewport() &&
        !lv_NetDev->hasFocus()) {
        lv_NetDev->setFocus(Qt::MouseFocusReason);
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace brenik
