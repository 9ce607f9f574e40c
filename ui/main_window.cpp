#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>

#include "lang/lang.h"
#include "protocol/params.h"
#include "ui/about_window.h"
#include "ui/click_label.h"
#include "ui/group_frame.h"
#include "ui/gui_dispatcher.h"
#include "ui/hint_balloon.h"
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
QString T(const char* key) {
    return Q(LangText(key));
}

// Texts hold CR LF line breaks; the views show each as one line break.
QString ViewText(const std::string& text) {
    QString s = Q(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

// Which keys an edit takes.
enum class KeyRule { None, Digits, DigitsOrDot };

constexpr const char* kTagProperty = "tag";
constexpr const char* kKeyRuleProperty = "keyRule";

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
    messageSink_ = [this](const QString& text, bool isError) {
        if (isError) {
            QMessageBox::critical(this, AppTitle(), text);
        } else {
            QMessageBox::information(this, AppTitle(), text);
        }
    };
    BuildMenus();
    BuildControls();
    paramWidgets_ = std::make_unique<TParamWidgets>(*this);

    tmr_ComRcv.setObjectName("tmr_ComRcv");
    tmr_ComRcv.setInterval(kComReplyTimeoutMs);
    tmr_ComRcv.setSingleShot(false);

    // The serial component lives with the window; it holds a port open only during a command.
    cm1_ = std::make_unique<TComm>(*dispatcher_);
    SerialSession::ConfigurePort(*cm1_);
    presenter_ = std::make_unique<MainPresenter>(PresenterViews{*this, *this, *this, *this, *this},
                                                 *dispatcher_, *cm1_);
    connect(&tmr_ComRcv, &QTimer::timeout, this, &Tfrm_Main::tmr_ComRcvTimer);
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
// Controls

QGroupBox* Tfrm_Main::NewGroup(const char* name, const QRect& rect, QWidget* parent) {
    auto* g = new TGroupFrame(parent);
    g->setObjectName(name);
    g->setGeometry(rect);
    return g;
}

QLabel* Tfrm_Main::NewLabel(const char* name, const QRect& rect, QWidget* parent,
                            Qt::Alignment align) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setGeometry(rect);
    l->setAlignment(align);
    l->setTextFormat(Qt::PlainText);
    return l;
}

TClickLabel* Tfrm_Main::NewClickLabel(const char* name, const QPoint& pos, QWidget* parent, int tag,
                                      bool bold) {
    auto* l = new TClickLabel(parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    l->setProperty(kTagProperty, tag);
    l->move(pos);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    // Labels on the frame line hide the line behind their text.
    l->setAutoFillBackground(true);
    return l;
}

QLineEdit* Tfrm_Main::NewEdit(const char* name, const QRect& rect, QWidget* parent, int maxLength) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(rect);
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
}

QComboBox* Tfrm_Main::NewCombo(const char* name, const QRect& rect, QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setGeometry(rect);
    c->setEditable(false);
    c->setMaxVisibleItems(12);
    return c;
}

QCheckBox* Tfrm_Main::NewCheck(const char* name, const QRect& rect, QWidget* parent,
                               const QString& caption) {
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    c->setGeometry(rect);
    return c;
}

QPushButton* Tfrm_Main::NewButton(const char* name, const QRect& rect, QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setGeometry(rect);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this,
            [this, b] { RunHandler([&] { BtnClick(b->objectName()); }); });
    return b;
}

void Tfrm_Main::BuildControls() {
    client_ = new QWidget(this);
    client_->setObjectName("client");
    setCentralWidget(client_);

    // Parameter area: nine rows 35 pixels apart from top 16.
    grp_Param = NewGroup("grp_Param", {11, 10, 304, 333}, client_);
    auto rowTop = [](int row) { return 16 + 35 * row; };
    auto rowLabel = [&](const char* name, int row) {
        return NewLabel(name, {11, rowTop(row) + 4, 100, 13}, grp_Param,
                        Qt::AlignRight | Qt::AlignVCenter);
    };
    auto rowEdit = [&](const char* name, int row, int maxLength = 0) {
        return NewEdit(name, {139, rowTop(row), 135, 21}, grp_Param, maxLength);
    };
    lbl_ModuleWork = rowLabel("lbl_ModuleWork", 0);
    cbb_ModuleWork = NewCombo("cbb_ModuleWork", {139, rowTop(0), 135, 21}, grp_Param);
    for (auto item : kWorkModeItems) cbb_ModuleWork->addItem(Q(std::string(item)));
    lbl_ModuleIP = rowLabel("lbl_ModuleIP", 1);
    edt_ModuleIP = rowEdit("edt_ModuleIP", 1);
    lbl_Mask = rowLabel("lbl_Mask", 2);
    edt_Mask = rowEdit("edt_Mask", 2);
    lbl_Gateway = rowLabel("lbl_Gateway", 3);
    edt_Gateway = rowEdit("edt_Gateway", 3);
    lbl_BaudRate = rowLabel("lbl_BaudRate", 4);
    edt_BaudRate = rowEdit("edt_BaudRate", 4);
    lbl_PDS = rowLabel("lbl_PDS", 5);
    cbb_P = NewCombo("cbb_P", {139, rowTop(5), 61, 21}, grp_Param);
    for (auto item : kParityItems) cbb_P->addItem(Q(std::string(item)));
    cbb_D = NewCombo("cbb_D", {202, rowTop(5), 35, 21}, grp_Param);
    for (auto item : kDataBitsItems) cbb_D->addItem(Q(std::string(item)));
    cbb_S = NewCombo("cbb_S", {239, rowTop(5), 35, 21}, grp_Param);
    for (auto item : kStopBitsItems) cbb_S->addItem(Q(std::string(item)));
    lbl_ModulePort = rowLabel("lbl_ModulePort", 6);
    edt_ModulePort = rowEdit("edt_ModulePort", 6, 5);
    lbl_DeIP = rowLabel("lbl_DeIP", 7);
    edt_DeIP = rowEdit("edt_DeIP", 7);
    lbl_DePort = rowLabel("lbl_DePort", 8);
    edt_DePort = rowEdit("edt_DePort", 8, 5);
    lbl_Param = NewClickLabel("lbl_Param", {74, 0}, grp_Param, 1, true);
    lbl_Param->setText(QStringLiteral("(?)"));
    lbl_Param->adjustSize();

    for (QLineEdit* e : {edt_BaudRate, edt_ModulePort, edt_DePort}) {
        e->setProperty(kKeyRuleProperty, static_cast<int>(KeyRule::Digits));
        e->installEventFilter(this);
    }
    for (QLineEdit* e : {edt_ModuleIP, edt_Mask, edt_Gateway, edt_DeIP}) {
        e->setProperty(kKeyRuleProperty, static_cast<int>(KeyRule::DigitsOrDot));
        e->installEventFilter(this);
    }
    // Only a choice of the user (not a value set by the program) runs the handler.
    connect(cbb_ModuleWork, &QComboBox::activated, this, &Tfrm_Main::cbb_ModuleWorkChange);

    // Operation log.
    grp_Log = NewGroup("grp_Log", {11, 354, 304, 215}, client_);
    mmo_Log = new QPlainTextEdit(grp_Log);
    mmo_Log->setObjectName("mmo_Log");
    mmo_Log->setGeometry(14, 18, 275, 175);
    mmo_Log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmo_Log->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    logView_.emplace(mmo_Log);

    // Expand switch.
    grp_ShowMore = NewGroup("grp_ShowMore", {325, 10, 286, 45}, client_);
    btn_More = NewButton("btn_More", {16, 12, 250, 25}, grp_ShowMore);

    // Serial operations.
    grp_ComSet = NewGroup("grp_ComSet", {325, 66, 286, 133}, client_);
    lbl_SelectCom =
        NewLabel("lbl_SelectCom", {8, 32, 118, 13}, grp_ComSet, Qt::AlignRight | Qt::AlignVCenter);
    {
        auto* combo = new TPortCombo(grp_ComSet);
        combo->setObjectName("cbb_SelectCom");
        combo->setGeometry(130, 28, 113, 21);
        combo->setMaxVisibleItems(12);
        // Each drop-down lists the ports present now; closing it with nothing chosen
        // selects the first entry.
        connect(combo, &TPortCombo::DroppingDown, this, &Tfrm_Main::cbb_SelectComDropDown);
        connect(combo, &TPortCombo::ClosedUp, this, &Tfrm_Main::cbb_SelectComCloseUp);
        cbb_SelectCom = combo;
    }
    for (int i = 1; i <= 9; ++i) cbb_SelectCom->addItem(QStringLiteral("COM%1").arg(i));
    lbl_ComSetHelp = NewClickLabel("lbl_ComSetHelp", {249, 32}, grp_ComSet, 5, false);
    lbl_ComSetHelp->setText(QStringLiteral("(?)"));
    lbl_ComSetHelp->adjustSize();
    lbl_ComSet = NewClickLabel("lbl_ComSet", {110, 0}, grp_ComSet, 2, true);
    btn_ComRead = NewButton("btn_ComRead", {16, 61, 250, 25}, grp_ComSet);
    btn_ComSet = NewButton("btn_ComSet", {16, 96, 250, 25}, grp_ComSet);

    // Network operations.
    grp_NetSet = NewGroup("grp_NetSet", {325, 206, 286, 363}, client_);
    btn_NetScan = NewButton("btn_NetScan", {16, 32, 250, 25}, grp_NetSet);
    btn_NetSet = NewButton("btn_NetSet", {16, 66, 250, 25}, grp_NetSet);
    lbl_NetDev = NewLabel("lbl_NetDev", {16, 102, 250, 13}, grp_NetSet);
    lbl_NetSet = NewClickLabel("lbl_NetSet", {110, 0}, grp_NetSet, 3, true);
    lv_NetDev = new QTreeWidget(grp_NetSet);
    lv_NetDev->setObjectName("lv_NetDev");
    lv_NetDev->setGeometry(16, 120, 251, 225);
    lv_NetDev->setColumnCount(3);
    lv_NetDev->setRootIsDecorated(false);
    lv_NetDev->setItemsExpandable(false);
    lv_NetDev->setUniformRowHeights(true);
    lv_NetDev->setSelectionMode(QAbstractItemView::SingleSelection);
    lv_NetDev->setSelectionBehavior(QAbstractItemView::SelectRows);
    lv_NetDev->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lv_NetDev->setAllColumnsShowFocus(true);
    lv_NetDev->setAlternatingRowColors(false);
    lv_NetDev->setSortingEnabled(false);
    lv_NetDev->header()->setStretchLastSection(false);
    lv_NetDev->header()->setSectionsMovable(false);
    lv_NetDev->setColumnWidth(0, 100);
    lv_NetDev->setColumnWidth(1, 85);
    lv_NetDev->setColumnWidth(2, 42);
    // Rows in a font whose digits are half the CJK width (as SimSun's): the MAC fits.
    lv_NetDev->setFont(ListFont());
    lv_NetDev->header()->setFont(MainFont());
    {
        // A selected row has the highlight colour whether or not the list has the focus;
        // every other row the window colour.
        QPalette pal = lv_NetDev->palette();
        for (auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
            pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
        }
        pal.setColor(QPalette::Inactive, QPalette::Base,
                     pal.color(QPalette::Active, QPalette::Base));
        lv_NetDev->setPalette(pal);
    }
    lv_NetDev->setMouseTracking(true);
    lv_NetDev->viewport()->setMouseTracking(true);
    lv_NetDev->viewport()->installEventFilter(this);
    lv_NetDev->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lv_NetDev, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        pm_NetDev->popup(lv_NetDev->viewport()->mapToGlobal(pos));
    });
    connect(lv_NetDev, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem*, int) { RunHandler([this] { lv_NetDevClick(); }); });

    // Extra functions, hidden while collapsed.
    grp_More = NewGroup("grp_More", {621, 10, 229, 45}, client_);
    lbl_More = NewLabel("lbl_More", {16, 18, 197, 13}, grp_More, Qt::AlignCenter);

    grp_ID = NewGroup("grp_ID", {621, 66, 229, 131}, client_);
    grp_ID->setTitle(QStringLiteral("ID"));
    lbl_ID = NewLabel("lbl_ID", {16, 30, 24, 13}, grp_ID);
    lbl_ID->setText(QStringLiteral("ID:"));
    edt_ID = NewEdit("edt_ID", {44, 26, 100, 21}, grp_ID, 5);
    edt_ID->setProperty(kKeyRuleProperty, static_cast<int>(KeyRule::Digits));
    edt_ID->installEventFilter(this);
    lbl_HelpID = NewClickLabel("lbl_HelpID", {152, 30}, grp_ID, 4, false);
    lbl_HelpID->setText(QStringLiteral("(?)"));
    lbl_HelpID->adjustSize();
    chk_ConnSendId = NewCheck("chk_ConnSendId", {16, 64, 205, 17}, grp_ID, {});
    chk_DataWithId = NewCheck("chk_DataWithId", {16, 96, 205, 17}, grp_ID, {});

    grp_Special = NewGroup("grp_Special", {621, 206, 229, 135}, client_);
    chk_RS485 = NewCheck("chk_RS485", {24, 34, 97, 17}, grp_Special, QStringLiteral("RS485"));
    chk_RS422 = NewCheck("chk_RS422", {130, 34, 90, 17}, grp_Special, QStringLiteral("RS422"));
    chk_Reset = NewCheck("chk_Reset", {24, 68, 97, 17}, grp_Special, QStringLiteral("Reset"));
    chk_Link = NewCheck("chk_Link", {130, 68, 90, 17}, grp_Special, QStringLiteral("Link"));
    chk_Index = NewCheck("chk_Index", {24, 102, 97, 17}, grp_Special, QStringLiteral("Index"));
    chk_RFC2217 =
        NewCheck("chk_RFC2217", {130, 102, 90, 17}, grp_Special, QStringLiteral("RFC2217"));

    grp_Hex = NewGroup("grp_Hex", {620, 352, 229, 217}, client_);
    mmo_Hex = new QPlainTextEdit(grp_Hex);
    mmo_Hex->setObjectName("mmo_Hex");
    mmo_Hex->setGeometry(12, 18, 203, 185);
    mmo_Hex->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmo_Hex->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The view only grows by the program's appends (a search burst adds three lines per
    // datagram): no undo history is kept for them.
    mmo_Hex->setUndoRedoEnabled(false);
    hexView_.emplace(mmo_Hex);
    lbl_HexCopy = NewClickLabel("lbl_HexCopy", {191, 0}, grp_Hex, 0, false);
    connect(lbl_HexCopy, &TClickLabel::clicked, this, &Tfrm_Main::lbl_HexCopyClick);

    // Commands that other handlers trigger; never shown.
    grp_Hide = NewGroup("grp_Hide", {880, 14, 141, 223}, client_);
    btn_NetRead = NewButton("btn_NetRead", {16, 20, 110, 25}, grp_Hide);
    btn_OpenCom = NewButton("btn_OpenCom", {16, 60, 110, 25}, grp_Hide);
    btn_CloseCom = NewButton("btn_CloseCom", {16, 100, 110, 25}, grp_Hide);
    btn_Ini = NewButton("btn_Ini", {16, 140, 110, 25}, grp_Hide);
    btn_NetDefault = NewButton("btn_NetDefault", {16, 180, 110, 25}, grp_Hide);
    btn_NetRead->setText(QStringLiteral("NetRead"));
    btn_OpenCom->setText(QStringLiteral("OpenCom"));
    btn_CloseCom->setText(QStringLiteral("CloseCom"));
    btn_Ini->setText(QStringLiteral("Ini"));
    grp_Hide->hide();

    for (TClickLabel* l : {lbl_Param, lbl_ComSetHelp, lbl_ComSet, lbl_NetSet, lbl_HelpID}) {
        connect(l, &TClickLabel::clicked, this,
                [this, l] { lbl_HelpClick(l->property(kTagProperty).toInt()); });
    }
}

QAction* Tfrm_Main::NewItem(QMenu* menu, const char* name, int tag) {
    QAction* a = menu->addAction(QString());
    a->setObjectName(name);
    a->setProperty(kTagProperty, tag);
    return a;
}

void Tfrm_Main::BuildMenus() {
    QMenuBar* mm1 = menuBar();
    mm1->setObjectName("mm1");
    mm1->setNativeMenuBar(false);

    N2 = mm1->addMenu(QString());
    N2->setObjectName("N2");
    N2->menuAction()->setObjectName("N2");
    N2->menuAction()->setProperty(kTagProperty, 0);
    N14 = NewItem(N2, "N14", 1);
    N43 = NewItem(N2, "N43", 2);
    N43->setVisible(false);
    N1 = NewItem(N2, "N1", 3);

    N22 = mm1->addMenu(QString());
    N22->setObjectName("N22");
    N22->menuAction()->setObjectName("N22");
    N22->menuAction()->setProperty(kTagProperty, 0);
    N7 = NewItem(N22, "N7", 4);
    N_hide = NewItem(N22, "N_hide", 5);
    N22->addSeparator();
    N6 = NewItem(N22, "N6", 10);

    English2 = mm1->addAction(QString());
    English2->setObjectName("English2");
    English2->setProperty(kTagProperty, 6);

    N3 = mm1->addMenu(QString());
    N3->setObjectName("N3");
    N3->menuAction()->setObjectName("N3");
    N3->menuAction()->setProperty(kTagProperty, 0);
    N17 = NewItem(N3, "N17", 7);
    RealTimeHelp_ = NewItem(N3, "RealTimeHelp", 9);
    RealTimeHelp_->setCheckable(true);
    RealTimeHelp_->setChecked(true);
    N29 = NewItem(N3, "N29", 8);

    // Every item reaches the one handler; a checkable item has inverted its check mark
    // before.
    for (QAction* a : {N14, N43, N1, N7, N_hide, N6, English2, N17, RealTimeHelp_, N29}) {
        connect(a, &QAction::triggered, this, [this, a] { MenuClick(a); });
    }

    pm_NetDev = new QMenu(this);
    pm_NetDev->setObjectName("pm_NetDev");
    ReadTheParam = NewItem(pm_NetDev, "ReadTheParam", 0);
    SetTheParam = NewItem(pm_NetDev, "SetTheParam", 0);
    pm_NetDev->addSeparator();
    NetDefault = NewItem(pm_NetDev, "NetDefault", 0);
    pm_NetDev->addSeparator();
    CopyTheMac = NewItem(pm_NetDev, "CopyTheMac", 0);
    CopeAllMac = NewItem(pm_NetDev, "CopeAllMac", 0);
    for (QAction* a : {ReadTheParam, SetTheParam, NetDefault, CopyTheMac, CopeAllMac}) {
        connect(a, &QAction::triggered, this,
                [this, a] { RunHandler([&] { lv_NetDev_RightClick(a); }); });
    }
}

// ---------------------------------------------------------------------------------------------
// Creation and closing

void Tfrm_Main::ReportError(const std::exception& e) {
    // A language file error carries the system's text only: say which file.
    if (const auto* file = dynamic_cast<const LangFileError*>(&e)) {
        ShowMessage(Q(file->path() + ": " + e.what()), true);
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
        } catch (...) {
            // The table is installed with its built-in layer even when the file failed.
            languageTableCreated_ = LanguageTable() != nullptr;
            presenter_->SetTexts(LanguageTable());
            throw;
        }
        // 3. The settings: language, help switch, port, parameters; then the texts.
        settingsFile_ = std::make_unique<TIniFile>(SettingsFilePath());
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
// Views

void Tfrm_Main::LogAdd(const std::string& text) {
    logView_->Append(ViewText(text));
}

void Tfrm_Main::LogSet(const std::string& text) {
    logView_->Set(ViewText(text));
}

void Tfrm_Main::HexAdd(const std::string& text) {
    hexView_->Append(ViewText(text));
}

void Tfrm_Main::HexSet(const std::string& text) {
    hexView_->Set(ViewText(text));
}

QString Tfrm_Main::LogText() const {
    return mmo_Log->toPlainText();
}

QString Tfrm_Main::HexText() const {
    return mmo_Hex->toPlainText();
}

// ---------------------------------------------------------------------------------------------
// Parameter form

ParamForm Tfrm_Main::GetForm() const {
    return paramWidgets_->Get();
}

void Tfrm_Main::SetForm(const ParamForm& f) {
    paramWidgets_->Set(f);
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

// ---------------------------------------------------------------------------------------------
// Reply timer and port list

void Tfrm_Main::Enable() {
    if (!tmr_ComRcv.isActive()) tmr_ComRcv.start();
}

void Tfrm_Main::Disable() {
    tmr_ComRcv.stop();
}

bool Tfrm_Main::IsEnabled() const {
    return tmr_ComRcv.isActive();
}

void Tfrm_Main::ClearItems() {
    cbb_SelectCom->clear();
}

void Tfrm_Main::AddItem(const std::string& text) {
    cbb_SelectCom->addItem(Q(text));
}

std::vector<std::string> Tfrm_Main::Items() const {
    std::vector<std::string> items;
    for (int i = 0; i < cbb_SelectCom->count(); ++i) {
        items.push_back(cbb_SelectCom->itemText(i).toStdString());
    }
    return items;
}

int Tfrm_Main::SelectedIndex() const {
    return cbb_SelectCom->currentIndex();
}

void Tfrm_Main::SelectIndex(int index) {
    cbb_SelectCom->setCurrentIndex(index >= 0 && index < cbb_SelectCom->count() ? index : -1);
}

std::string Tfrm_Main::SelectedText() const {
    return cbb_SelectCom->currentIndex() >= 0 ? cbb_SelectCom->currentText().toStdString()
                                              : std::string();
}

// ---------------------------------------------------------------------------------------------
// Device list

void Tfrm_Main::ClearRows() {
    lv_NetDev->clear();
}

void Tfrm_Main::AddRow(const std::string& ip, const std::string& mac, const std::string& version) {
    auto* item = new QTreeWidgetItem(QStringList{Q(ip), Q(mac), Q(version)});
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    lv_NetDev->addTopLevelItem(item);
}

int Tfrm_Main::RowCount() const {
    return lv_NetDev->topLevelItemCount();
}

int Tfrm_Main::SelectedRow() const {
    const auto selected = lv_NetDev->selectedItems();
    if (selected.isEmpty()) return -1;
    return lv_NetDev->indexOfTopLevelItem(selected.first());
}

void Tfrm_Main::SelectRow(int row) {
    if (row < 0 || row >= RowCount()) {
        lv_NetDev->clearSelection();
        return;
    }
    QTreeWidgetItem* item = lv_NetDev->topLevelItem(row);
    lv_NetDev->setCurrentItem(item);
    item->setSelected(true);
    lv_NetDev->scrollToItem(item);
}

std::string Tfrm_Main::RowIp(int row) const {
    QTreeWidgetItem* item = lv_NetDev->topLevelItem(row);
    return item != nullptr ? item->text(0).toStdString() : std::string();
}

std::string Tfrm_Main::RowMac(int row) const {
    QTreeWidgetItem* item = lv_NetDev->topLevelItem(row);
    return item != nullptr ? item->text(1).toStdString() : std::string();
}

// ---------------------------------------------------------------------------------------------
// Texts

void Tfrm_Main::PlaceFrameLabel(QLabel* label, QGroupBox* group) {
    // A label that sits on the frame line right after the group's caption.
    auto* frame = static_cast<TGroupFrame*>(group);
    label->adjustSize();
    label->move(frame->CaptionRight() + 2, 0);
}

void Tfrm_Main::ApplyMainTexts() {
    // 1-2. Caption and application title.
    setWindowTitle(T("lang_Main_Title") + QStringLiteral(" V") + Q(GetVersionText()));
    SetAppTitle(T("lang_Main_AppTitle"));
    // 3. Main menu, by position.
    const QList<QAction*> top = menuBar()->actions();
    const char* topKeys[] = {"lang_Menu_File", "lang_Menu_Scan", "lang_Menu_lang",
                             "lang_Menu_Help"};
    for (int i = 0; i < 4 && i < top.size(); ++i) top[i]->setText(T(topKeys[i]));
    auto setItems = [](QMenu* menu, std::initializer_list<std::pair<int, const char*>> items) {
        const QList<QAction*> acts = menu->actions();
        for (const auto& [pos, key] : items) {
            if (pos < acts.size()) acts[pos]->setText(T(key));
        }
    };
    setItems(N2, {{0, "lang_Menu_LoadDefault"}, {1, "lang_Menu_SaveCfg"}, {2, "lang_Menu_Quit"}});
    setItems(N22, {{0, "lang_Menu_NetScan"}, {1, "lang_Menu_ComScan"}, {3, "lang_Menu_LocalIpF5"}});
    setItems(N3, {{0, "lang_Menu_About"}, {1, "lang_Menu_RealTimeHelp"}, {2, "lang_Menu_Version"}});
    // 4. Device list popup.
    setItems(pm_NetDev, {{0, "lang_pm_ReadTheParam"},
                         {1, "lang_pm_SetTheParam"},
                         {3, "lang_pm_NetDefault"},
                         {5, "lang_pm_CopyTheMac"},
                         {6, "lang_pm_CopeAllMac"}});
    // 5. Labels.
    lbl_ModuleWork->setText(T("lang_lbl_ModuleWork"));
    lbl_ModuleIP->setText(T("lang_lbl_ModuleIP"));
    lbl_Mask->setText(T("lang_lbl_Mask"));
    lbl_Gateway->setText(T("lang_lbl_Gateway"));
    lbl_BaudRate->setText(T("lang_lbl_BaudRate"));
    lbl_PDS->setText(T("lang_lbl_PDS"));
    lbl_ModulePort->setText(T("lang_lbl_ModulePort"));
    lbl_DeIP->setText(T("lang_lbl_DeIP"));
    lbl_DePort->setText(T("lang_lbl_DePort"));
    lbl_SelectCom->setText(T("lang_lbl_SelectCom"));
    lbl_More->setText(T("lang_lbl_More"));
    lbl_NetDev->setText(T("lang_lbl_NetDev"));
    lbl_ComSet->setText(T("lang_lbl_ComSet"));
    lbl_NetSet->setText(T("lang_lbl_NetSet"));
    // 6. Group frames.
    grp_Param->setTitle(T("lang_grp_Param"));
    grp_Log->setTitle(T("lang_grp_Log"));
    grp_ComSet->setTitle(T("lang_grp_ComSet"));
    grp_NetSet->setTitle(T("lang_grp_NetSet"));
    grp_Special->setTitle(T("lang_grp_Special"));
    grp_Hex->setTitle(T("lang_grp_Hex"));
    PlaceFrameLabel(lbl_ComSet, grp_ComSet);
    PlaceFrameLabel(lbl_NetSet, grp_NetSet);
    // 7. The expand button follows the expand flag.
    btn_More->setText(expanded_ ? T("lang_btn_More_False") : T("lang_btn_More_Ture"));
    // 8. Buttons.
    btn_ComRead->setText(T("lang_btn_ComRead"));
    btn_ComSet->setText(T("lang_btn_ComSet"));
    btn_NetScan->setText(T("lang_btn_NetScan"));
    btn_NetSet->setText(T("lang_btn_NetSet"));
    btn_NetDefault->setText(T("lang_btn_NetDefault"));
    // 9. List columns.
    lv_NetDev->setHeaderLabels(
        {T("lang_lv_NetDev_IP"), T("lang_lv_NetDev_MAC"), T("lang_lv_NetDev_Ver")});
    // 10. Check boxes and the copy label.
    chk_ConnSendId->setText(T("lang_chk_ConnSendId"));
    chk_DataWithId->setText(T("lang_chk_DataWithId"));
    lbl_HexCopy->setText(T("lang_lbl_HexCopy"));
    lbl_HexCopy->adjustSize();
    // 11. The log holds the six help lines.
    LogSet("");
    for (const char* key : {"lang_mmo_log_help1", "lang_mmo_log_help2", "lang_mmo_log_help3",
                            "lang_mmo_log_help4", "lang_mmo_log_help5", "lang_mmo_log_help6"}) {
        LogAdd(LangText(key));
    }
    // 12. Hints.
    const std::pair<QWidget*, const char*> hints[] = {
        {cbb_ModuleWork, "lang_Hint_ModuleWork"},
        {edt_ModuleIP, "lang_Hint_ModuleIP"},
        {edt_Mask, "lang_Hint_Mask"},
        {edt_Gateway, "lang_Hint_Gateway"},
        {edt_BaudRate, "lang_Hint_BaudRate"},
        {cbb_P, "lang_Hint_PDS"},
        {cbb_D, "lang_Hint_PDS"},
        {cbb_S, "lang_Hint_PDS"},
        {edt_ModulePort, "lang_Hint_ModulePort"},
        {edt_DeIP, "lang_Hint_DeIP"},
        {edt_DePort, "lang_Hint_DePort"},
        {lv_NetDev, "lang_Hint_NetDev"},
        {edt_ID, "lang_Hint_ID"},
        {lbl_ComSetHelp, "lang_Hint_ComSetHelp"},
        {cbb_SelectCom, "lang_Hint_ComF5"},
        {lbl_Param, "lang_Hint_Param"},
        {lbl_ComSet, "lang_Hint_ComSet"},
        {lbl_NetSet, "lang_Hint_NetSet"},
        {lbl_HelpID, "lang_Hint_HelpID"},
        {chk_RS485, "lang_Hint_RS485"},
        {chk_RS422, "lang_Hint_RS422"},
        {chk_Reset, "lang_Hint_Reset"},
        {chk_Index, "lang_Hint_Index"},
        {chk_Link, "lang_Hint_Link"},
        {chk_RFC2217, "lang_Hint_RFC2217"},
        {lbl_HexCopy, "lang_Hint_HexCopy"},
    };
    for (const auto& [widget, key] : hints) widget->setToolTip(T(key));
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
    int outer;
    if (!expanded_) {
        btn_More->setText(T("lang_btn_More_False"));
        outer = grp_More->x() + grp_More->width() + grp_Param->x() + 5;
        expanded_ = true;
    } else {
        btn_More->setText(T("lang_btn_More_Ture"));
        outer = grp_More->x() + 5;
        expanded_ = false;
    }
    ApplyClientWidth(outer);
    for (QGroupBox* g : {grp_More, grp_ID, grp_Special, grp_Hex}) g->setVisible(expanded_);
}

// ---------------------------------------------------------------------------------------------
// Handlers

std::string Tfrm_Main::CurrentSetCode() const {
    return ReadSetCode(settingsFile_ ? *settingsFile_ : TIniFile(SettingsFilePath()));
}

void Tfrm_Main::BtnClick(const QString& name) {
    if (name == QLatin1String("btn_NetScan")) {
        presenter_->NetScanCommand();
    } else if (name == QLatin1String("btn_NetSet")) {
        presenter_->NetSetCommand(CurrentSetCode());
    } else if (name == QLatin1String("btn_NetRead")) {
        if (!presenter_->NetReadCommand()) return;  // no row: the log keeps no focus here
    } else if (name == QLatin1String("btn_NetDefault")) {
        presenter_->NetDefaultCommand(CurrentSetCode());
    } else if (name == QLatin1String("btn_ComSet") || name == QLatin1String("btn_ComRead")) {
        QPointer<Tfrm_Main> alive(this);
        presenter_->ComCommand(name == QLatin1String("btn_ComRead"), [&](int ms) {
            WaitMs(ms);
            return !alive.isNull();
        });
        if (alive.isNull()) return;
    } else if (name == QLatin1String("btn_OpenCom")) {
        presenter_->OpenComCommand();
    } else if (name == QLatin1String("btn_CloseCom")) {
        presenter_->CloseComCommand();
    } else if (name == QLatin1String("btn_More")) {
        ToggleExpand();
    } else if (name == QLatin1String("btn_Ini")) {
        if (settingsFile_) WriteSettings(*settingsFile_, CurrentSettings());
    }
    mmo_Log->setFocus();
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

void Tfrm_Main::RefreshLocalIps() {
    // List the addresses again and open one endpoint per address. A search object that could
    // not be created at start-up (port taken) is created now, so that the refresh the
    // send-failure text asks for also recovers from that.
    presenter_->RefreshLocalIps();
}

void Tfrm_Main::MenuClick(QAction* item) {
    if (item == nullptr) return;
    try {
        switch (item->property(kTagProperty).toInt()) {
            case 1:
                SetForm(LoadDefaultParams());
                break;
            case 2:
                TriggerButton(QStringLiteral("btn_Ini"));
                break;
            case 3:
                close();
                break;
            case 4:
                TriggerButton(QStringLiteral("btn_NetScan"));
                break;
            case 5:
                TriggerButton(QStringLiteral("btn_ComRead"));
                break;
            case 6:
                if (TLangList* table = LanguageTable()) {
                    table->IsChinese = !table->IsChinese;
                    ApplyAllTexts();
                    // The choice is kept at once, not only when the window closes.
                    if (settingsFile_) WriteLanguageSetting(*settingsFile_, table->IsChinese);
                }
                break;
            case 7:
                if (about_ != nullptr) {
                    if (about_->isVisible()) {
                        about_->raise();
                        about_->activateWindow();
                    } else {
                        about_->exec();
                    }
                }
                break;
            case 8:
                // The download page of the current language; only web addresses are opened.
                OpenWebAddress(T("lang_Menu_LastVersion"), true);
                break;
            case 9:
                // The item's check mark has been inverted by the menu already.
                SetHintHidePause(kHintHidePauseMs);
                SetShowHints(RealTimeHelp_->isChecked());
                break;
            case 10:
                RefreshLocalIps();
                break;
            default:
                break;
        }
    } catch (...) {
        // Errors of menu commands are not shown.
    }
}

void Tfrm_Main::lv_NetDev_RightClick(QAction* item) {
    if (item == nullptr) return;
    const QString name = item->objectName();
    if (name == QLatin1String("ReadTheParam")) {
        TriggerButton(QStringLiteral("btn_NetRead"));
    } else if (name == QLatin1String("SetTheParam")) {
        TriggerButton(QStringLiteral("btn_NetSet"));
    } else if (name == QLatin1String("NetDefault")) {
        TriggerButton(QStringLiteral("btn_NetDefault"));
    } else if (name == QLatin1String("CopyTheMac")) {
        const int row = SelectedRow();
        if (row >= 0) QGuiApplication::clipboard()->setText(Q(RowMac(row)));
    } else if (name == QLatin1String("CopeAllMac")) {
        // Every row's MAC, separated by CR LF, without a line break after the last.
        if (RowCount() > 0) {
            QStringList macs;
            for (int row = 0; row < RowCount(); ++row) macs << Q(RowMac(row));
            QGuiApplication::clipboard()->setText(macs.join(QStringLiteral("\r\n")));
        }
    }
}

void Tfrm_Main::lbl_HelpClick(int tag) {
    const char* key = nullptr;
    switch (tag) {
        case 1:
            key = "lang_Hint_Param";
            break;
        case 2:
            key = "lang_Hint_ComSet";
            break;
        case 3:
            key = "lang_Hint_NetSet";
            break;
        case 4:
            key = "lang_Hint_HelpID";
            break;
        case 5:
            key = "lang_Hint_ComSetHelp";
            break;
        default:
            return;
    }
    ShowMessage(T(key), false);
}

void Tfrm_Main::cbb_ModuleWorkChange(int index) {
    // The destination only matters for the two client modes ("UDP Mode", "TCP Client").
    const bool client = index == 0 || index == 1;
    for (QWidget* w : std::initializer_list<QWidget*>{edt_DeIP, edt_DePort, lbl_DeIP, lbl_DePort})
        w->setEnabled(client);
}

void Tfrm_Main::cbb_SelectComDropDown() {
    if (presenter_) presenter_->RefillComList();
}

void Tfrm_Main::cbb_SelectComCloseUp() {
    if (presenter_) presenter_->ComListCloseUp();
}

void Tfrm_Main::lv_NetDevClick() {
    TriggerButton(QStringLiteral("btn_NetRead"));
}

void Tfrm_Main::lv_NetDevMouseMove() {
    if (!lv_NetDev->hasFocus()) lv_NetDev->setFocus(Qt::MouseFocusReason);
}

void Tfrm_Main::lbl_HexCopyClick() {
    QGuiApplication::clipboard()->setText(mmo_Hex->toPlainText());
}

void Tfrm_Main::tmr_ComRcvTimer() {
    if (presenter_) presenter_->ComRcvTimeout();
}

bool Tfrm_Main::OnlyNumKeyPress(char16_t c) {
    return c == u'.' || (c >= u'0' && c <= u'9');
}

bool Tfrm_Main::OnlyNumOrDotKeyPress(char16_t c) {
    // Every character from "." to "9": "/" passes too.
    return c >= u'.' && c <= u'9';
}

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
    if (event->type() == QEvent::KeyPress) {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        const auto rule = edit != nullptr
                              ? static_cast<KeyRule>(edit->property(kKeyRuleProperty).toInt())
                              : KeyRule::None;
        if (rule != KeyRule::None) {
            auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            // Only typed characters are checked; editing keys and shortcuts pass.
            if (text.size() == 1 && text[0].unicode() >= 0x20 && text[0].unicode() != 0x7f &&
                !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                const char16_t c = text[0].unicode();
                const bool ok =
                    rule == KeyRule::Digits ? OnlyNumKeyPress(c) : OnlyNumOrDotKeyPress(c);
                if (!ok) {
                    QApplication::beep();
                    return true;
                }
            }
        }
    } else if (event->type() == QEvent::MouseMove && watched == lv_NetDev->viewport()) {
        // Moving the mouse over the list gives it the keyboard focus.
        lv_NetDevMouseMove();
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace brenik
