#include "ui/main_layout.h"

#include "params/param_form.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "protocol/params.h"
#include "ui/click_label.h"
#include "ui/group_frame.h"
#include "ui/key_filter.h"
#include "ui/port_combo.h"
#include "ui/ui_fonts.h"

namespace brenik {

namespace {

using enum ControlKind;

constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

// The parameter area: nine rows 35 pixels apart from top 16, captions right-aligned at the left.
constexpr int RowTop(int row) {
    return 16 + 35 * row;
}
constexpr QRect RowLabel(int row) {
    return {11, RowTop(row) + 4, 100, 13};
}
constexpr QRect RowField(int row, int x = 139, int width = 135) {
    return {x, RowTop(row), width, 21};
}

// The port list before the settings put the stored port first.
constexpr std::string_view kStartPorts[] = {"COM1", "COM2", "COM3", "COM4", "COM5",
                                            "COM6", "COM7", "COM8", "COM9"};

// In creation order (which is also the keyboard focus order).
constexpr ControlRow kControls[] = {
    {"grp_Param", kClientName, Group, {11, 10, 304, 333}},
    {"lbl_ModuleWork", "grp_Param", Label, RowLabel(0), {.align = kRight}},
    {"cbb_ModuleWork", "grp_Param", Combo, RowField(0), {.items = kWorkModeItems}},
    {"lbl_ModuleIP", "grp_Param", Label, RowLabel(1), {.align = kRight}},
    {"edt_ModuleIP", "grp_Param", Edit, RowField(1), {.keys = KeyRule::DigitsOrDot}},
    {"lbl_Mask", "grp_Param", Label, RowLabel(2), {.align = kRight}},
    {"edt_Mask", "grp_Param", Edit, RowField(2), {.keys = KeyRule::DigitsOrDot}},
    {"lbl_Gateway", "grp_Param", Label, RowLabel(3), {.align = kRight}},
    {"edt_Gateway", "grp_Param", Edit, RowField(3), {.keys = KeyRule::DigitsOrDot}},
    {"lbl_BaudRate", "grp_Param", Label, RowLabel(4), {.align = kRight}},
    {"edt_BaudRate", "grp_Param", Edit, RowField(4), {.keys = KeyRule::Digits}},
    {"lbl_PDS", "grp_Param", Label, RowLabel(5), {.align = kRight}},
    {"cbb_P", "grp_Param", Combo, RowField(5, 139, 61), {.items = kParityItems}},
    {"cbb_D", "grp_Param", Combo, RowField(5, 202, 35), {.items = kDataBitsItems}},
    {"cbb_S", "grp_Param", Combo, RowField(5, 239, 35), {.items = kStopBitsItems}},
    {"lbl_ModulePort", "grp_Param", Label, RowLabel(6), {.align = kRight}},
    {"edt_ModulePort", "grp_Param", Edit, RowField(6), {.maxLength = 5, .keys = KeyRule::Digits}},
    {"lbl_DeIP", "grp_Param", Label, RowLabel(7), {.align = kRight}},
    {"edt_DeIP", "grp_Param", Edit, RowField(7), {.keys = KeyRule::DigitsOrDot}},
    {"lbl_DePort", "grp_Param", Label, RowLabel(8), {.align = kRight}},
    {"edt_DePort", "grp_Param", Edit, RowField(8), {.maxLength = 5, .keys = KeyRule::Digits}},
    {"lbl_Param",
     "grp_Param",
     ClickLabel,
     {74, 0, 0, 0},
     {.caption = "(?)", .tag = 1, .bold = true, .helpKey = "lang_Hint_Param"}},

    // Operation log.
    {"grp_Log", kClientName, Group, {11, 354, 304, 215}},
    {"mmo_Log", "grp_Log", TextView, {14, 18, 275, 175}},

    // Expand switch.
    {"grp_ShowMore", kClientName, Group, {325, 10, 286, 45}},
    {"btn_More", "grp_ShowMore", Button, {16, 12, 250, 25}, {.command = Command::More}},

    // Serial operations.
    {"grp_ComSet", kClientName, Group, {325, 66, 286, 133}},
    {"lbl_SelectCom", "grp_ComSet", Label, {8, 32, 118, 13}, {.align = kRight}},
    {"cbb_SelectCom", "grp_ComSet", PortCombo, {130, 28, 113, 21}, {.items = kStartPorts}},
    {"lbl_ComSetHelp",
     "grp_ComSet",
     ClickLabel,
     {249, 32, 0, 0},
     {.caption = "(?)", .tag = 5, .helpKey = "lang_Hint_ComSetHelp"}},
    {"lbl_ComSet",
     "grp_ComSet",
     ClickLabel,
     {110, 0, 0, 0},
     {.tag = 2, .bold = true, .helpKey = "lang_Hint_ComSet"}},
    {"btn_ComRead", "grp_ComSet", Button, {16, 61, 250, 25}, {.command = Command::ComRead}},
    {"btn_ComSet", "grp_ComSet", Button, {16, 96, 250, 25}, {.command = Command::ComSet}},

    // Network operations.
    {"grp_NetSet", kClientName, Group, {325, 206, 286, 363}},
    {"btn_NetScan", "grp_NetSet", Button, {16, 32, 250, 25}, {.command = Command::NetScan}},
    {"btn_NetSet", "grp_NetSet", Button, {16, 66, 250, 25}, {.command = Command::NetSet}},
    {"lbl_NetDev", "grp_NetSet", Label, {16, 102, 250, 13}},
    {"lbl_NetSet",
     "grp_NetSet",
     ClickLabel,
     {110, 0, 0, 0},
     {.tag = 3, .bold = true, .helpKey = "lang_Hint_NetSet"}},
    {"lv_NetDev", "grp_NetSet", DeviceList, {16, 120, 251, 225}},

    // Extra functions, hidden while collapsed.
    {"grp_More", kClientName, Group, {621, 10, 229, 45}},
    {"lbl_More", "grp_More", Label, {16, 18, 197, 13}, {.align = Qt::AlignCenter}},
    {"grp_ID", kClientName, Group, {621, 66, 229, 131}, {.caption = "ID"}},
    {"lbl_ID", "grp_ID", Label, {16, 30, 24, 13}, {.caption = "ID:"}},
    {"edt_ID", "grp_ID", Edit, {44, 26, 100, 21}, {.maxLength = 5, .keys = KeyRule::Digits}},
    {"lbl_HelpID",
     "grp_ID",
     ClickLabel,
     {152, 30, 0, 0},
     {.caption = "(?)", .tag = 4, .helpKey = "lang_Hint_HelpID"}},
    {"chk_ConnSendId", "grp_ID", Check, {16, 64, 205, 17}},
    {"chk_DataWithId", "grp_ID", Check, {16, 96, 205, 17}},
    {"grp_Special", kClientName, Group, {621, 206, 229, 135}},
    {"chk_RS485", "grp_Special", Check, {24, 34, 97, 17}, {.caption = "RS485"}},
    {"chk_RS422", "grp_Special", Check, {130, 34, 90, 17}, {.caption = "RS422"}},
    {"chk_Reset", "grp_Special", Check, {24, 68, 97, 17}, {.caption = "Reset"}},
    {"chk_Link", "grp_Special", Check, {130, 68, 90, 17}, {.caption = "Link"}},
    {"chk_Index", "grp_Special", Check, {24, 102, 97, 17}, {.caption = "Index"}},
    {"chk_RFC2217", "grp_Special", Check, {130, 102, 90, 17}, {.caption = "RFC2217"}},
    {"grp_Hex", kClientName, Group, {620, 352, 229, 217}},
    // The data-stream view only grows by the program's appends (a search burst adds three
    // lines per datagram): no undo history is kept for them.
    {"mmo_Hex", "grp_Hex", TextView, {12, 18, 203, 185}, {.keepsUndo = false}},
    {"lbl_HexCopy", "grp_Hex", ClickLabel, {191, 0, 0, 0}, {.command = Command::CopyHex}},

    // Commands that other handlers trigger; never shown.
    {"grp_Hide", kClientName, Group, {880, 14, 141, 223}, {.hidden = true}},
    {"btn_NetRead",
     "grp_Hide",
     Button,
     {16, 20, 110, 25},
     {.caption = "NetRead", .command = Command::NetRead}},
    {"btn_OpenCom",
     "grp_Hide",
     Button,
     {16, 60, 110, 25},
     {.caption = "OpenCom", .command = Command::OpenCom}},
    {"btn_CloseCom",
     "grp_Hide",
     Button,
     {16, 100, 110, 25},
     {.caption = "CloseCom", .command = Command::CloseCom}},
    {"btn_Ini",
     "grp_Hide",
     Button,
     {16, 140, 110, 25},
     {.caption = "Ini", .command = Command::SaveSettings}},
    {"btn_NetDefault", "grp_Hide", Button, {16, 180, 110, 25}, {.command = Command::NetDefault}},
};

using enum MenuKind;

// Menu items of the menu bar swallow the errors of their command; the popup's items report
// them.
constexpr MenuRow kMenus[] = {
    {Menu, "N2", "mm1"},
    {Item, "N14", "N2", 1, Command::LoadDefaults},
    {Item, "N43", "N2", 2, Command::SaveSettings, {.hidden = true}},
    {Item, "N1", "N2", 3, Command::Quit},
    {Menu, "N22", "mm1"},
    {Item, "N7", "N22", 4, Command::NetScan},
    {Item, "N_hide", "N22", 5, Command::ComRead},
    {Separator, nullptr, "N22"},
    {Item, "N6", "N22", 10, Command::RefreshLocalIps},
    {Item, "English2", "mm1", 6, Command::SwitchLanguage},
    {Menu, "N3", "mm1"},
    {Item, "N17", "N3", 7, Command::About},
    {Item, "RealTimeHelp", "N3", 9, Command::RealTimeHelp, {.checked = true}},
    {Item, "N29", "N3", 8, Command::LastVersion},

    {Popup, "pm_NetDev", nullptr},
    {Item, "ReadTheParam", "pm_NetDev", 0, Command::NetRead, {.reportsErrors = true}},
    {Item, "SetTheParam", "pm_NetDev", 0, Command::NetSet, {.reportsErrors = true}},
    {Separator, nullptr, "pm_NetDev"},
    {Item, "NetDefault", "pm_NetDev", 0, Command::NetDefault, {.reportsErrors = true}},
    {Separator, nullptr, "pm_NetDev"},
    {Item, "CopyTheMac", "pm_NetDev", 0, Command::CopyMac, {.reportsErrors = true}},
    {Item, "CopeAllMac", "pm_NetDev", 0, Command::CopyAllMacs, {.reportsErrors = true}},
};

constexpr TextRow kTexts[] = {
    // Menus and the device list's popup.
    {"N2", "lang_Menu_File", nullptr},
    {"N22", "lang_Menu_Scan", nullptr},
    {"English2", "lang_Menu_lang", nullptr},
    {"N3", "lang_Menu_Help", nullptr},
    {"N14", "lang_Menu_LoadDefault", nullptr},
    {"N43", "lang_Menu_SaveCfg", nullptr},
    {"N1", "lang_Menu_Quit", nullptr},
    {"N7", "lang_Menu_NetScan", nullptr},
    {"N_hide", "lang_Menu_ComScan", nullptr},
    {"N6", "lang_Menu_LocalIpF5", nullptr},
    {"N17", "lang_Menu_About", nullptr},
    {"RealTimeHelp", "lang_Menu_RealTimeHelp", nullptr},
    {"N29", "lang_Menu_Version", nullptr},
    {"ReadTheParam", "lang_pm_ReadTheParam", nullptr},
    {"SetTheParam", "lang_pm_SetTheParam", nullptr},
    {"NetDefault", "lang_pm_NetDefault", nullptr},
    {"CopyTheMac", "lang_pm_CopyTheMac", nullptr},
    {"CopeAllMac", "lang_pm_CopeAllMac", nullptr},
    // Labels.
    {"lbl_ModuleWork", "lang_lbl_ModuleWork", nullptr},
    {"lbl_ModuleIP", "lang_lbl_ModuleIP", nullptr},
    {"lbl_Mask", "lang_lbl_Mask", nullptr},
    {"lbl_Gateway", "lang_lbl_Gateway", nullptr},
    {"lbl_BaudRate", "lang_lbl_BaudRate", nullptr},
    {"lbl_PDS", "lang_lbl_PDS", nullptr},
    {"lbl_ModulePort", "lang_lbl_ModulePort", nullptr},
    {"lbl_DeIP", "lang_lbl_DeIP", nullptr},
    {"lbl_DePort", "lang_lbl_DePort", nullptr},
    {"lbl_SelectCom", "lang_lbl_SelectCom", nullptr},
    {"lbl_More", "lang_lbl_More", nullptr},
    {"lbl_NetDev", "lang_lbl_NetDev", nullptr},
    {"lbl_ComSet", "lang_lbl_ComSet", "lang_Hint_ComSet"},
    {"lbl_NetSet", "lang_lbl_NetSet", "lang_Hint_NetSet"},
    // Group frames.
    {"grp_Param", "lang_grp_Param", nullptr},
    {"grp_Log", "lang_grp_Log", nullptr},
    {"grp_ComSet", "lang_grp_ComSet", nullptr},
    {"grp_NetSet", "lang_grp_NetSet", nullptr},
    {"grp_Special", "lang_grp_Special", nullptr},
    {"grp_Hex", "lang_grp_Hex", nullptr},
    // Buttons (btn_More follows the expand flag).
    {"btn_ComRead", "lang_btn_ComRead", nullptr},
    {"btn_ComSet", "lang_btn_ComSet", nullptr},
    {"btn_NetScan", "lang_btn_NetScan", nullptr},
    {"btn_NetSet", "lang_btn_NetSet", nullptr},
    {"btn_NetDefault", "lang_btn_NetDefault", nullptr},
    // Check boxes and the copy label.
    {"chk_ConnSendId", "lang_chk_ConnSendId", nullptr},
    {"chk_DataWithId", "lang_chk_DataWithId", nullptr},
    {"lbl_HexCopy", "lang_lbl_HexCopy", "lang_Hint_HexCopy"},
    // Hints only.
    {"cbb_ModuleWork", nullptr, "lang_Hint_ModuleWork"},
    {"edt_ModuleIP", nullptr, "lang_Hint_ModuleIP"},
    {"edt_Mask", nullptr, "lang_Hint_Mask"},
    {"edt_Gateway", nullptr, "lang_Hint_Gateway"},
    {"edt_BaudRate", nullptr, "lang_Hint_BaudRate"},
    {"cbb_P", nullptr, "lang_Hint_PDS"},
    {"cbb_D", nullptr, "lang_Hint_PDS"},
    {"cbb_S", nullptr, "lang_Hint_PDS"},
    {"edt_ModulePort", nullptr, "lang_Hint_ModulePort"},
    {"edt_DeIP", nullptr, "lang_Hint_DeIP"},
    {"edt_DePort", nullptr, "lang_Hint_DePort"},
    {"lv_NetDev", nullptr, "lang_Hint_NetDev"},
    {"edt_ID", nullptr, "lang_Hint_ID"},
    {"lbl_ComSetHelp", nullptr, "lang_Hint_ComSetHelp"},
    {"cbb_SelectCom", nullptr, "lang_Hint_ComF5"},
    {"lbl_Param", nullptr, "lang_Hint_Param"},
    {"lbl_HelpID", nullptr, "lang_Hint_HelpID"},
    {"chk_RS485", nullptr, "lang_Hint_RS485"},
    {"chk_RS422", nullptr, "lang_Hint_RS422"},
    {"chk_Reset", nullptr, "lang_Hint_Reset"},
    {"chk_Index", nullptr, "lang_Hint_Index"},
    {"chk_Link", nullptr, "lang_Hint_Link"},
    {"chk_RFC2217", nullptr, "lang_Hint_RFC2217"},
};

constexpr FrameLabel kFrameLabels[] = {{"lbl_ComSet", "grp_ComSet"}, {"lbl_NetSet", "grp_NetSet"}};
constexpr const char* kDeviceColumnKeys[] = {"lang_lv_NetDev_IP", "lang_lv_NetDev_MAC",
                                             "lang_lv_NetDev_Ver"};
constexpr const char* kExpandedGroups[] = {"grp_More", "grp_ID", "grp_Special", "grp_Hex"};
constexpr const char* kDestinationControls[] = {"edt_DeIP", "edt_DePort", "lbl_DeIP", "lbl_DePort"};

QString Latin(const char* s) {
    return QString::fromLatin1(s);
}

QString Utf8(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

void SetUpDeviceList(QTreeWidget* list) {
    list->setColumnCount(3);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setAllColumnsShowFocus(true);
    list->setAlternatingRowColors(false);
    list->setSortingEnabled(false);
    list->header()->setStretchLastSection(false);
    list->header()->setSectionsMovable(false);
    list->setColumnWidth(0, 100);
    list->setColumnWidth(1, 85);
    list->setColumnWidth(2, 42);
    // Rows in a font whose digits are half the CJK width (as SimSun's): the MAC fits. The
    // header keeps the window's font; given first, the header is never laid out in the rows'
    // font only to be laid out again.
    list->header()->setFont(MainFont());
    list->setFont(ListFont());
    // A selected row has the highlight colour whether or not the list has the focus; every
    // other row the window colour.
    QPalette pal = list->palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    }
    pal.setColor(QPalette::Inactive, QPalette::Base, pal.color(QPalette::Active, QPalette::Base));
    list->setPalette(pal);
    // Moving the mouse over the list is reported; a right click asks for the popup.
    list->setMouseTracking(true);
    list->viewport()->setMouseTracking(true);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
}

QWidget* NewControl(const ControlRow& row, QWidget* parent, QObject* keyFilter) {
    const QString caption = row.extra.caption != nullptr ? Latin(row.extra.caption) : QString();
    switch (row.kind) {
        case Group: {
            auto* g = new TGroupFrame(parent);
            g->setObjectName(Latin(row.name));
            g->setGeometry(row.rect);
            if (row.extra.caption != nullptr) g->setTitle(caption);
            if (row.extra.hidden) g->hide();
            return g;
        }
        case Label: {
            auto* l = new QLabel(parent);
            l->setObjectName(Latin(row.name));
            l->setGeometry(row.rect);
            l->setAlignment(row.extra.align);
            l->setTextFormat(Qt::PlainText);
            if (row.extra.caption != nullptr) l->setText(caption);
            return l;
        }
        case ClickLabel: {
            auto* l = new TClickLabel(parent);
            l->setObjectName(Latin(row.name));
            l->setTextFormat(Qt::PlainText);
            l->setProperty(kTagProperty, row.extra.tag);
            l->move(row.rect.topLeft());
            if (row.extra.bold) {
                QFont f = l->font();
                f.setBold(true);
                l->setFont(f);
            }
            // Labels on the frame line hide the line behind their text.
            l->setAutoFillBackground(true);
            if (row.extra.caption != nullptr) {
                l->setText(caption);
                l->adjustSize();
            }
            return l;
        }
        case Edit: {
            auto* e = new QLineEdit(parent);
            e->setObjectName(Latin(row.name));
            e->setGeometry(row.rect);
            ApplyEditRules(e, row.extra.keys, row.extra.maxLength, keyFilter);
            return e;
        }
        case Combo:
        case PortCombo: {
            QComboBox* c = row.kind == PortCombo ? new TPortCombo(parent) : new QComboBox(parent);
            c->setObjectName(Latin(row.name));
            c->setGeometry(row.rect);
            if (row.kind == Combo) c->setEditable(false);
            c->setMaxVisibleItems(12);
            for (std::string_view item : row.extra.items) c->addItem(Utf8(item));
            return c;
        }
        case Check: {
            auto* c = new QCheckBox(caption, parent);
            c->setObjectName(Latin(row.name));
            c->setGeometry(row.rect);
            return c;
        }
        case Button: {
            auto* b = new QPushButton(parent);
            b->setObjectName(Latin(row.name));
            b->setGeometry(row.rect);
            b->setAutoDefault(false);
            if (row.extra.caption != nullptr) b->setText(caption);
            return b;
        }
        case TextView: {
            auto* m = new QPlainTextEdit(parent);
            m->setObjectName(Latin(row.name));
            m->setGeometry(row.rect);
            m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            m->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            if (!row.extra.keepsUndo) m->setUndoRedoEnabled(false);
            return m;
        }
        case DeviceList: {
            auto* list = new QTreeWidget(parent);
            list->setObjectName(Latin(row.name));
            list->setGeometry(row.rect);
            SetUpDeviceList(list);
            return list;
        }
    }
    return nullptr;
}

// Sets the caption of a menu, menu item, group frame, label or button.
void SetCaption(QObject* o, const QString& text) {
    if (auto* a = qobject_cast<QAction*>(o)) {
        a->setText(text);
    } else if (auto* m = qobject_cast<QMenu*>(o)) {
        m->menuAction()->setText(text);
    } else if (auto* g = qobject_cast<QGroupBox*>(o)) {
        g->setTitle(text);
    } else if (auto* l = qobject_cast<QLabel*>(o)) {
        l->setText(text);
        // A click label takes the size of its text.
        if (qobject_cast<TClickLabel*>(l) != nullptr) l->adjustSize();
    } else if (auto* b = qobject_cast<QAbstractButton*>(o)) {
        b->setText(text);
    }
}

}  // namespace

std::span<const ControlRow> MainControls() {
    return kControls;
}
std::span<const MenuRow> MainMenus() {
    return kMenus;
}
std::span<const TextRow> MainTexts() {
    return kTexts;
}
std::span<const FrameLabel> FrameLabels() {
    return kFrameLabels;
}
std::span<const char* const> DeviceColumnKeys() {
    return kDeviceColumnKeys;
}
std::span<const char* const> ExpandedGroups() {
    return kExpandedGroups;
}
std::span<const char* const> DestinationControls() {
    return kDestinationControls;
}

void BuildControls(QWidget* client, std::span<const ControlRow> rows, QObject* keyFilter) {
    QHash<QString, QWidget*> made{{Latin(kClientName), client}};
    for (const ControlRow& row : rows) {
        QWidget* parent = made.value(Latin(row.parent), nullptr);
        Q_ASSERT(parent != nullptr);
        made.insert(Latin(row.name), NewControl(row, parent, keyFilter));
    }
}

void BuildMenus(QMainWindow* window, std::span<const MenuRow> rows) {
    QMenuBar* bar = window->menuBar();
    bar->setObjectName(QStringLiteral("mm1"));
    bar->setNativeMenuBar(false);
    QHash<QString, QMenu*> menus;
    for (const MenuRow& row : rows) {
        const QString parent = row.parent != nullptr ? Latin(row.parent) : QString();
        const bool inBar = parent == bar->objectName();
        switch (row.kind) {
            case MenuKind::Menu: {
                QMenu* m = bar->addMenu(QString());
                m->setObjectName(Latin(row.name));
                m->menuAction()->setObjectName(Latin(row.name));
                m->menuAction()->setProperty(kTagProperty, row.tag);
                menus.insert(Latin(row.name), m);
                break;
            }
            case MenuKind::Popup: {
                auto* m = new QMenu(window);
                m->setObjectName(Latin(row.name));
                menus.insert(Latin(row.name), m);
                break;
            }
            case MenuKind::Separator:
                menus.value(parent)->addSeparator();
                break;
            case MenuKind::Item: {
                QAction* a =
                    inBar ? bar->addAction(QString()) : menus.value(parent)->addAction(QString());
                a->setObjectName(Latin(row.name));
                a->setProperty(kTagProperty, row.tag);
                if (row.extra.hidden) a->setVisible(false);
                if (row.extra.checked) {
                    a->setCheckable(true);
                    a->setChecked(true);
                }
                break;
            }
        }
    }
}

void ApplyTexts(QObject* root, std::span<const TextRow> rows, const Texts& texts) {
    for (const TextRow& row : rows) {
        QObject* o = root->findChild<QObject*>(Latin(row.name));
        if (o == nullptr) continue;
        if (row.textKey != nullptr) SetCaption(o, QString::fromStdString(texts(row.textKey)));
        if (row.hintKey != nullptr) {
            if (auto* w = qobject_cast<QWidget*>(o)) {
                w->setToolTip(QString::fromStdString(texts(row.hintKey)));
            }
        }
    }
}

void PlaceFrameLabels(QObject* root, std::span<const FrameLabel> labels) {
    for (const FrameLabel& f : labels) {
        auto* label = Named<QLabel>(root, f.label);
        auto* frame = static_cast<TGroupFrame*>(Named<QGroupBox>(root, f.group));
        if (label == nullptr || frame == nullptr) continue;
        label->adjustSize();
        label->move(frame->CaptionRight() + 2, 0);
    }
}

}  // namespace brenik
