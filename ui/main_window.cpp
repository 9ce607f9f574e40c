/*
 * Builds and runs the program's main Qt window. The constructor creates the dispatcher, hint
 * balloons and key filter, then builds the menus and controls from the description tables, binds
 * the named members and wraps them in the presenter's view adapters. It then creates the serial
 * component, the presenter and MainWindowControl, and finally wires each signal to them. Most
 * public methods only forward to control_, presenter_, paramWidgets_ or an adapter. The destructor
 * tears these down in reverse order, and the dispatcher is closed last. The application title
 * shared with message boxes is kept in one function-local static.
 */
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
#include "ui/wait_ms.h"
#include "ui/web_address.h"
#include "window/user_actions.h"
#include "window/version.h"
#include "window/window_rules.h"

namespace brenik::ui {

namespace {

// A function-local static, so AppTitle and SetAppTitle share one string that is initialised on
// first use; ApplyMainTexts replaces it with the current language's title.
QString& AppTitleText() {
    static QString title = QStringLiteral("Brenik-Tavrix-Setup");
    return title;
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}
// Looks up a language key through LangText and returns it as a QString; the expand button and the
// device list headers get their texts this way.
QString T(std::string_view key) {
    return Q(LangText(key));
}

}  // namespace

QString AppTitle() {
    return AppTitleText();
}
void SetAppTitle(const QString& title) {
    AppTitleText() = title;
}

// Order matters here: the menus and controls must exist before BindControls finds them by name.
// The adapters need the bound mmo_Log, mmo_Hex, lv_NetDev and cbb_SelectCom. The presenter needs
// the adapters, cm1_ and the dispatcher, and control_ needs the presenter. WireCommands comes
// last, because it looks up the built controls and its handlers call control_ and presenter_.
Tfrm_Main::Tfrm_Main(QWidget* parent) : QMainWindow(parent) {
    setObjectName("frm_Main");
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(MainFont());
    dispatcher_ = new TGuiDispatcher(this);
    hints_ = new THintBalloons(this);
    keyFilter_ = new TKeyRuleFilter(this);
    // The default sink shows a modal box captioned with AppTitle(); SetMessageSink replaces it.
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
    // The timer repeats every kComReplyTimeoutMs until stopped. Each timeout goes to
    // presenter_->ComRcvTimeout, and FormClose stops it.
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
    control_ = std::make_unique<MainWindowControl>(*this, *presenter_, *this, *devices_,
                                                   MainExpandGeometry());
    control_->SetPortLister([] { return ListComPorts(); });
    WireCommands();

    // Every start is collapsed.
    ShowExpanded(false, control_->OuterWidthNow());
    // Centred on the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect avail = screen->availableGeometry();
        // Moves the window so its centre meets the centre of the available area. For example, an
        // area centred at (960, 520) and a 626 x 630 window give a top-left corner of (647, 205).
        move(avail.center() - QPoint(width() / 2, height() / 2));
    }
}

// FormClose returns at once if closeEvent has already closed the window. The resets then run from
// the object that uses others to the objects it uses: control_ before presenter_, and presenter_
// before cm1_.
Tfrm_Main::~Tfrm_Main() {
    FormClose();
    // Threads first: the serial component joins its threads before the dispatcher goes.
    control_.reset();
    presenter_.reset();
    cm1_.reset();
    dispatcher_->Close();
}

// ---------------------------------------------------------------------------------------------
// Wiring

void Tfrm_Main::BindControls() {
    // Deduces the widget type from the member's own pointer type. Q_ASSERT checks only in debug
    // builds; in a release build a missing name leaves the member null.
    auto bind = [this](auto*& member, const char* name) {
        member =
            Named<std::remove_pointer_t<std::remove_reference_t<decltype(member)>>>(this, name);
        Q_ASSERT(member != nullptr);
    };
    bind(grp_Param, "grp_Param");
    bind(grp_More, "grp_More");
    bind(cbb_ModuleWork, kWorkModeBox);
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
    // Buttons and click labels (window/user_actions.h).
    for (const ControlRow& row : MainControls()) {
        // Only buttons that have a command are connected. Each handler keeps a reference to its
        // row, so the table MainControls() returns must outlive the window.
        if (row.kind == ControlKind::Button && row.extra.command) {
            connect(Named<QPushButton>(client_, row.name), &QPushButton::clicked, this,
                    [this, &row] { ControlClicked(*control_, row); });
        } else if (row.kind == ControlKind::ClickLabel) {
            connect(Named<TClickLabel>(client_, row.name), &TClickLabel::clicked, this,
                    [this, &row] { ControlClicked(*control_, row); });
        }
    }
    // Menu items: a checkable item has inverted its check mark before.
    for (const MenuRow& row : MainMenus()) {
        // Skips every row that is not an item, and every item without a command.
        if (row.kind != MenuKind::Item || !row.command) continue;
        connect(Named<QAction>(this, row.name), &QAction::triggered, this,
                [this, &row] { MenuItemChosen(*control_, row); });
    }

    // Only a choice of the user (not a value set by the program) runs the work-mode rule.
    connect(cbb_ModuleWork, &QComboBox::activated, this,
            [this](int index) { control_->WorkModeChosen(index); });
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
    // The position arrives in viewport coordinates and is mapped to global coordinates for
    // popup().
    connect(lv_NetDev, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        pm_NetDev->popup(lv_NetDev->viewport()->mapToGlobal(pos));
    });
    connect(lv_NetDev, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem*, int) { DeviceRowClicked(*control_); });
    connect(&tmr_ComRcv, &QTimer::timeout, this, [this] {
        if (presenter_) presenter_->ComRcvTimeout();
    });
}

// ---------------------------------------------------------------------------------------------
// Creation and closing

void Tfrm_Main::ShowMessage(const QString& text, bool isError) {
    // If the sink is empty, the message is dropped without showing anything.
    if (messageSink_) messageSink_(text, isError);
}

void Tfrm_Main::ShowMessageBox(const std::string& text, bool isError) {
    ShowMessage(Q(text), isError);
}

void Tfrm_Main::FormClose() {
    // The control's Closed flag makes the closing steps run once, even though both closeEvent and
    // the destructor call this.
    if (control_->Closed()) return;
    hints_->HideHint();
    tmr_ComRcv.stop();
    control_->FormClose();
}

void Tfrm_Main::closeEvent(QCloseEvent* event) {
    FormClose();
    // The close is always accepted; the closing steps cannot refuse it.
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

// The member pointer picks which text field of the form receives `text`.
void Tfrm_Main::SetFormText(std::string ParamForm::*member, const std::string& text) {
    paramWidgets_->SetText(member, text);
}

// ---------------------------------------------------------------------------------------------
// Settings form

bool Tfrm_Main::RealTimeHelpChecked() const {
    return RealTimeHelp_->isChecked();
}

void Tfrm_Main::SetRealTimeHelpChecked(bool on) {
    RealTimeHelp_->setChecked(on);
}

void Tfrm_Main::SetHints(bool shown, int hidePauseMs) {
    hints_->SetHidePause(hidePauseMs);
    hints_->SetEnabled(shown);
}

void Tfrm_Main::SetFirstPortEntry(const std::string& name) {
    brenik::SetFirstPortEntry(*ports_, name);
}

std::string Tfrm_Main::PortText() const {
    return cbb_SelectCom->currentText().toStdString();
}

// ---------------------------------------------------------------------------------------------
// Texts

void Tfrm_Main::ApplyMainTexts() {
    // Built from the current language table. The texts below all come from this one value, so the
    // window shows a single language.
    const Texts texts(LanguageTable());
    // Caption and application title.
    setWindowTitle(Q(MainTitle(texts, GetVersionText())));
    SetAppTitle(Q(ApplicationTitle(texts)));
    // Menus, popup, labels, group frames, buttons, check boxes and hints by name.
    ApplyTexts(this, MainTexts(), texts);
    PlaceFrameLabels(this, FrameLabels());
    // The expand button follows the expand flag.
    btn_More->setText(T(ExpandSwitchKey(control_->Expanded())));
    QStringList columns;
    for (const ListColumn& column : DeviceColumns()) columns << T(column.textKey);
    lv_NetDev->setHeaderLabels(columns);
    // A missing language table counts as not Chinese.
    textViews_->SetChinese(texts.Table() != nullptr && texts.Table()->IsChinese);
    ShowLogHelp(*textViews_, texts);
}

void Tfrm_Main::SetAboutWindow(Tfrm_About* about) {
    about_ = about;
}

Tfrm_About* Tfrm_Main::AboutWindow() const {
    return about_.data();
}

void Tfrm_Main::ApplyAboutTexts() {
    if (about_ != nullptr) about_->ApplyAboutTexts();
}

void Tfrm_Main::ApplyAllTexts() {
    ApplyMainTexts();
    ApplyAboutTexts();
}

// ---------------------------------------------------------------------------------------------
// Expand switch

void Tfrm_Main::ApplyClientWidth(int outerWidth) {
    // The client width is the outer width minus the border. For example, 626 - 6 gives the
    // 620-pixel collapsed client width.
    const int clientWidth = outerWidth - kBorderWidth;
    client_->setFixedSize(clientWidth, kClientHeight);
    // The window takes the size of the menu bar plus the client area, and keeps it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
}

void Tfrm_Main::ShowExpanded(bool expanded, int outerWidth) {
    btn_More->setText(T(ExpandSwitchKey(expanded)));
    ApplyClientWidth(outerWidth);
    // Hides or shows every group named by ExpandedGroups(), after the width has already changed.
    for (const char* name : ExpandedGroups()) Named<QWidget>(client_, name)->setVisible(expanded);
}

// ---------------------------------------------------------------------------------------------
// What the window layer asks of the window

void Tfrm_Main::lv_NetDev_RightClick(QAction* item) {
    // A null action runs nothing, and so does an action whose objectName maps to no command.
    if (item == nullptr) return;
    if (auto command = MenuItemCommand(item->objectName().toStdString())) Run(*command);
}

void Tfrm_Main::SetDestinationEnabled(bool enabled) {
    for (const char* name : DestinationControls())
        Named<QWidget>(client_, name)->setEnabled(enabled);
}

void Tfrm_Main::FocusLog() {
    mmo_Log->setFocus();
}

void Tfrm_Main::CloseWindow() {
    close();
}

bool Tfrm_Main::AboutShowing() const {
    return about_ != nullptr && about_->isVisible();
}

void Tfrm_Main::RaiseAbout() {
    // Requires about_ to be set; callers check AboutShowing first.
    about_->raise();
    about_->activateWindow();
}

void Tfrm_Main::ShowAboutModal() {
    // The About window is made lazily, only when none has been set and
    // MakeAboutWindowWhenFirstShown was called. ownAbout_ owns it, while the QPointer about_ only
    // tracks it.
    if (about_ == nullptr && makeAbout_) {
        ownAbout_ = std::make_unique<Tfrm_About>();
        ownAbout_->FormCreate();
        about_ = ownAbout_.get();
    }
    // exec blocks in a modal event loop until the About window is closed.
    if (about_ != nullptr) about_->exec();
}

void Tfrm_Main::OpenWebAddress(const std::string& address) {
    // Only web addresses are opened.
    ui::OpenWebAddress(Q(address), kMainWindowOpensMailto);
}

void Tfrm_Main::SetClipboard(const std::string& text) {
    QGuiApplication::clipboard()->setText(Q(text));
}

std::string Tfrm_Main::HexViewText() const {
    return mmo_Hex->toPlainText().toStdString();
}

bool Tfrm_Main::WaitMs(int ms) {
    // WaitMs keeps events flowing, so the window may be destroyed meanwhile. The QPointer becomes
    // null in that case, and a false result tells callers not to touch this window any more.
    QPointer<Tfrm_Main> alive(this);
    ui::WaitMs(ms);
    return !alive.isNull();
}

// ---------------------------------------------------------------------------------------------
// Window

void Tfrm_Main::BringToFront() {
    // Clears only the minimised flag, keeps the other state bits and adds the active flag.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    // A dialog of this window (the About window, a message box) comes in front of it.
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* front = modal;
    // A modal widget such as a message box is preferred; otherwise a visible About window comes to
    // the front.
    if (front == nullptr && about_ != nullptr && about_->isVisible()) front = about_;
    // Nothing further is raised when the candidate is this window itself, hidden or disabled.
    if (front != nullptr && front != this && front->isVisible() && front->isEnabled()) {
        front->raise();
        front->activateWindow();
    }
}

bool Tfrm_Main::eventFilter(QObject* watched, QEvent* event) {
    // Moving the mouse over the device list gives it the keyboard focus.
    if (event->type() == QEvent::MouseMove && watched == lv_NetDev->viewport() &&
        !lv_NetDev->hasFocus()) {
        // This filter is installed on the viewport in WireCommands. It only sets focus and then
        // passes every event on through the base class, so no event is swallowed.
        lv_NetDev->setFocus(Qt::MouseFocusReason);
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace brenik::ui
