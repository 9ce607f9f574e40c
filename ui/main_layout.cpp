#include "ui/main_layout.h"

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
    {.name = "grp_Param", .parent = kClientName, .kind = Group, .rect = {11, 10, 304, 333}},
    {.name = "lbl_ModuleWork",
     .parent = "grp_Param",
     .kind = Label,
     .rect = RowLabel(0),
     .align = kRight},
    {.name = "cbb_ModuleWork",
     .parent = "grp_Param",
     .kind = Combo,
     .rect = RowField(0),
     .items = kWorkModeItems},
    {.name = "lbl_ModuleIP",
     .parent = "grp_Param",
     .kind = Label,
     .rect = RowLabel(1),
     .align = kRight},
    {.name = "edt_ModuleIP",
     .parent = "grp_Param",
     .kind = Edit,
     .rect = RowField(1),
     .keys = KeyRule::DigitsOrDot},
    {.name = "lbl_Mask",
     .parent = "grp_Param",
     .kind = Label,
     .rect = RowLabel(2),
     .align = kRight},
    {.name = "edt_Mask",
     .parent = "grp_Param",
     .kind = Edit,
     .rect = RowField(2),
     .keys = KeyRule::DigitsOrDot},
    {.name = "lbl_Gateway",
     .parent = "grp_Param",
     .kind = Label,
     .rect = RowLabel(3),
     .align = kRight},
    {.name = "edt_Gateway",
     .parent = "grp_Param",
     .kind = Edit,
     .rect = RowField(3),
     .keys = KeyRule::DigitsOrDot},
    {.name = "lbl_BaudRate",
     .parent = "grp_Param",
     .kind = Label,
     .rect = RowLabel(4),
     .align = kRight},
    {.name = "edt_BaudRate",
     .parent = "grp_Param",
     .kind = Edit,
     .rect = RowField(4),
     .keys = KeyRule::Digits},
    {.name = "lbl_PDS", .parent = "grp_Param", .kind = Label, .rect = RowLabel(5), .align = kRight},
    {.name = "cbb_P",
     .parent = "grp_Param",
     .kind = Combo,
     .rect = RowField(5, 139, 61),
     .items = kParityItems},
    {.name = "cbb_D",
     .parent = "grp_Param",
     .kind = Combo,
     .rect = RowField(5, 202, 35),
     .items = kDataBitsItems},
    {.name = "cbb_S",
     .parent = "grp_Param",
     .kind = Combo,
     .rect = RowField(5, 239, 35),
     .items = kStopBitsItems},
    {.name = "lbl_ModulePort",
     .parent = "grp_Param",
     .kind = Label,
     .rect = RowLabel(6),
     .align = kRight},
    {.name = "edt_ModulePort",
     .parent = "grp_Param",
     .kind = Edit,
     .rect = RowField(6),
     .maxLength = 5,
     .keys = KeyRule::Digits},
    {.name = "lbl_DeIP",
     .parent = "grp_Param",
     .kind = Label,
     .rect = RowLabel(7),
     .align = kRight},
    {.name = "edt_DeIP",
     .parent = "grp_Param",
     .kind = Edit,
     .rect = RowField(7),
     .keys = KeyRule::DigitsOrDot},
    {.name = "lbl_DePort",
     .parent = "grp_Param",
     .kind = Label,
     .rect = RowLabel(8),
     .align = kRight},
    {.name = "edt_DePort",
     .parent = "grp_Param",
     .kind = Edit,
     .rect = RowField(8),
     .maxLength = 5,
     .keys = KeyRule::Digits},
    {.name = "lbl_Param",
     .parent = "grp_Param",
     .kind = ClickLabel,
     .rect = {74, 0, 0, 0},
     .caption = "(?)",
     .tag = 1,
     .bold = true,
     .helpKey = "lang_Hint_Param"},

    // Operation log.
    {.name = "grp_Log", .parent = kClientName, .kind = Group, .rect = {11, 354, 304, 215}},
    {.name = "mmo_Log", .parent = "grp_Log", .kind = TextView, .rect = {14, 18, 275, 175}},

    // Expand switch.
    {.name = "grp_ShowMore", .parent = kClientName, .kind = Group, .rect = {325, 10, 286, 45}},
    {.name = "btn_More",
     .parent = "grp_ShowMore",
     .kind = Button,
     .rect = {16, 12, 250, 25},
     .command = Command::More},

    // Serial operations.
    {.name = "grp_ComSet", .parent = kClientName, .kind = Group, .rect = {325, 66, 286, 133}},
    {.name = "lbl_SelectCom",
     .parent = "grp_ComSet",
     .kind = Label,
     .rect = {8, 32, 118, 13},
     .align = kRight},
    {.name = "cbb_SelectCom",
     .parent = "grp_ComSet",
     .kind = PortCombo,
     .rect = {130, 28, 113, 21},
     .items = kStartPorts},
    {.name = "lbl_ComSetHelp",
     .parent = "grp_ComSet",
     .kind = ClickLabel,
     .rect = {249, 32, 0, 0},
     .caption = "(?)",
     .tag = 5,
     .helpKey = "lang_Hint_ComSetHelp"},
    {.name = "lbl_ComSet",
     .parent = "grp_ComSet",
     .kind = ClickLabel,
     .rect = {110, 0, 0, 0},
     .tag = 2,
     .bold = true,
     .helpKey = "lang_Hint_ComSet"},
    {.name = "btn_ComRead",
     .parent = "grp_ComSet",
     .kind = Button,
     .rect = {16, 61, 250, 25},
     .command = Command::ComRead},
    {.name = "btn_ComSet",
     .parent = "grp_ComSet",
     .kind = Button,
     .rect = {16, 96, 250, 25},
     .command = Command::ComSet},

    // Network operations.
    {.name = "grp_NetSet", .parent = kClientName, .kind = Group, .rect = {325, 206, 286, 363}},
    {.name = "btn_NetScan",
     .parent = "grp_NetSet",
     .kind = Button,
     .rect = {16, 32, 250, 25},
     .command = Command::NetScan},
    {.name = "btn_NetSet",
     .parent = "grp_NetSet",
     .kind = Button,
     .rect = {16, 66, 250, 25},
     .command = Command::NetSet},
    {.name = "lbl_NetDev", .parent = "grp_NetSet", .kind = Label, .rect = {16, 102, 250, 13}},
    {.name = "lbl_NetSet",
     .parent = "grp_NetSet",
     .kind = ClickLabel,
     .rect = {110, 0, 0, 0},
     .tag = 3,
     .bold = true,
     .helpKey = "lang_Hint_NetSet"},
    {.name = "lv_NetDev", .parent = "grp_NetSet", .kind = DeviceList, .rect = {16, 120, 251, 225}},

    // Extra functions, hidden while collapsed.
    {.name = "grp_More", .parent = kClientName, .kind = Group, .rect = {621, 10, 229, 45}},
    {.name = "lbl_More",
     .parent = "grp_More",
     .kind = Label,
     .rect = {16, 18, 197, 13},
     .align = Qt::AlignCenter},
    {.name = "grp_ID",
     .parent = kClientName,
     .kind = Group,
     .rect = {621, 66, 229, 131},
     .caption = "ID"},
    {.name = "lbl_ID",
     .parent = "grp_ID",
     .kind = Label,
     .rect = {16, 30, 24, 13},
     .caption = "ID:"},
    {.name = "edt_ID",
     .parent = "grp_ID",
     .kind = Edit,
     .rect = {44, 26, 100, 21},
     .maxLength = 5,
     .keys = KeyRule::Digits},
    {.name = "lbl_HelpID",
     .parent = "grp_ID",
     .kind = ClickLabel,
     .rect = {152, 30, 0, 0},
     .caption = "(?)",
     .tag = 4,
     .helpKey = "lang_Hint_HelpID"},
    {.name = "chk_ConnSendId", .parent = "grp_ID", .kind = Check, .rect = {16, 64, 205, 17}},
    {.name = "chk_DataWithId", .parent = "grp_ID", .kind = Check, .rect = {16, 96, 205, 17}},
    {.name = "grp_Special", .parent = kClientName, .kind = Group, .rect = {621, 206, 229, 135}},
    {.name = "chk_RS485",
     .parent = "grp_Special",
     .kind = Check,
     .rect = {24, 34, 97, 17},
     .caption = "RS485"},
    {.name = "chk_RS422",
     .parent = "grp_Special",
     .kind = Check,
     .rect = {130, 34, 90, 17},
     .caption = "RS422"},
    {.name = "chk_Reset",
     .parent = "grp_Special",
     .kind = Check,
     .rect = {24, 68, 97, 17},
     .caption = "Reset"},
    {.name = "chk_Link",
     .parent = "grp_Special",
     .kind = Check,
     .rect = {130, 68, 90, 17},
     .caption = "Link"},
    {.name = "chk_Index",
     .parent = "grp_Special",
     .kind = Check,
     .rect = {24, 102, 97, 17},
     .caption = "Index"},
    {.name = "chk_RFC2217",
     .parent = "grp_Special",
     .kind = Check,
     .rect = {130, 102, 90, 17},
     .caption = "RFC2217"},
    {.name = "grp_Hex", .parent = kClientName, .kind = Group, .rect = {620, 352, 229, 217}},
    // The data-stream view only grows by the program's appends (a search burst adds three
    // lines per datagram): no undo history is kept for them.
    {.name = "mmo_Hex",
     .parent = "grp_Hex",
     .kind = TextView,
     .rect = {12, 18, 203, 185},
     .keepsUndo = false},
    {.name = "lbl_HexCopy",
     .parent = "grp_Hex",
     .kind = ClickLabel,
     .rect = {191, 0, 0, 0},
     .command = Command::CopyHex},

    // Commands that other handlers trigger; never shown.
    {.name = "grp_Hide",
     .parent = kClientName,
     .kind = Group,
     .rect = {880, 14, 141, 223},
     .hidden = true},
    {.name = "btn_NetRead",
     .parent = "grp_Hide",
     .kind = Button,
     .rect = {16, 20, 110, 25},
     .caption = "NetRead",
     .command = Command::NetRead},
    {.name = "btn_OpenCom",
     .parent = "grp_Hide",
     .kind = Button,
     .rect = {16, 60, 110, 25},
     .caption = "OpenCom",
     .command = Command::OpenCom},
    {.name = "btn_CloseCom",
     .parent = "grp_Hide",
     .kind = Button,
     .rect = {16, 100, 110, 25},
     .caption = "CloseCom",
     .command = Command::CloseCom},
    {.name = "btn_Ini",
     .parent = "grp_Hide",
     .kind = Button,
     .rect = {16, 140, 110, 25},
     .caption = "Ini",
     .command = Command::SaveSettings},
    {.name = "btn_NetDefault",
     .parent = "grp_Hide",
     .kind = Button,
     .rect = {16, 180, 110, 25},
     .command = Command::NetDefault},
};

using enum MenuKind;

// Menu items of the menu bar swallow the errors of their command; the popup's items report
// them.
constexpr MenuRow kMenus[] = {
    {.kind = Menu, .name = "N2", .parent = "mm1"},
    {.kind = Item, .name = "N14", .parent = "N2", .tag = 1, .command = Command::LoadDefaults},
    {.kind = Item,
     .name = "N43",
     .parent = "N2",
     .tag = 2,
     .command = Command::SaveSettings,
     .hidden = true},
    {.kind = Item, .name = "N1", .parent = "N2", .tag = 3, .command = Command::Quit},
    {.kind = Menu, .name = "N22", .parent = "mm1"},
    {.kind = Item, .name = "N7", .parent = "N22", .tag = 4, .command = Command::NetScan},
    {.kind = Item, .name = "N_hide", .parent = "N22", .tag = 5, .command = Command::ComRead},
    {.kind = Separator, .name = nullptr, .parent = "N22"},
    {.kind = Item, .name = "N6", .parent = "N22", .tag = 10, .command = Command::RefreshLocalIps},
    {.kind = Item,
     .name = "English2",
     .parent = "mm1",
     .tag = 6,
     .command = Command::SwitchLanguage},
    {.kind = Menu, .name = "N3", .parent = "mm1"},
    {.kind = Item, .name = "N17", .parent = "N3", .tag = 7, .command = Command::About},
    {.kind = Item,
     .name = "RealTimeHelp",
     .parent = "N3",
     .tag = 9,
     .command = Command::RealTimeHelp,
     .checked = true},
    {.kind = Item, .name = "N29", .parent = "N3", .tag = 8, .command = Command::LastVersion},

    {.kind = Popup, .name = "pm_NetDev", .parent = nullptr},
    {.kind = Item,
     .name = "ReadTheParam",
     .parent = "pm_NetDev",
     .command = Command::NetRead,
     .reportsErrors = true},
    {.kind = Item,
     .name = "SetTheParam",
     .parent = "pm_NetDev",
     .command = Command::NetSet,
     .reportsErrors = true},
    {.kind = Separator, .name = nullptr, .parent = "pm_NetDev"},
    {.kind = Item,
     .name = "NetDefault",
     .parent = "pm_NetDev",
     .command = Command::NetDefault,
     .reportsErrors = true},
    {.kind = Separator, .name = nullptr, .parent = "pm_NetDev"},
    {.kind = Item,
     .name = "CopyTheMac",
     .parent = "pm_NetDev",
     .command = Command::CopyMac,
     .reportsErrors = true},
    {.kind = Item,
     .name = "CopeAllMac",
     .parent = "pm_NetDev",
     .command = Command::CopyAllMacs,
     .reportsErrors = true},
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
    // Rows in a font whose digits are half the CJK width (as SimSun's): the MAC fits.
    list->setFont(ListFont());
    list->header()->setFont(MainFont());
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
    const QString caption = row.caption != nullptr ? Latin(row.caption) : QString();
    switch (row.kind) {
        case Group: {
            auto* g = new TGroupFrame(parent);
            g->setObjectName(Latin(row.name));
            g->setGeometry(row.rect);
            if (row.caption != nullptr) g->setTitle(caption);
            if (row.hidden) g->hide();
            return g;
        }
        case Label: {
            auto* l = new QLabel(parent);
            l->setObjectName(Latin(row.name));
            l->setGeometry(row.rect);
            l->setAlignment(row.align);
            l->setTextFormat(Qt::PlainText);
            if (row.caption != nullptr) l->setText(caption);
            return l;
        }
        case ClickLabel: {
            auto* l = new TClickLabel(parent);
            l->setObjectName(Latin(row.name));
            l->setTextFormat(Qt::PlainText);
            l->setProperty(kTagProperty, row.tag);
            l->move(row.rect.topLeft());
            if (row.bold) {
                QFont f = l->font();
                f.setBold(true);
                l->setFont(f);
            }
            // Labels on the frame line hide the line behind their text.
            l->setAutoFillBackground(true);
            if (row.caption != nullptr) {
                l->setText(caption);
                l->adjustSize();
            }
            return l;
        }
        case Edit: {
            auto* e = new QLineEdit(parent);
            e->setObjectName(Latin(row.name));
            e->setGeometry(row.rect);
            if (row.maxLength > 0) e->setMaxLength(row.maxLength);
            if (row.keys != KeyRule::None) {
                e->setProperty(kKeyRuleProperty, static_cast<int>(row.keys));
                e->installEventFilter(keyFilter);
            }
            return e;
        }
        case Combo:
        case PortCombo: {
            QComboBox* c = row.kind == PortCombo ? new TPortCombo(parent) : new QComboBox(parent);
            c->setObjectName(Latin(row.name));
            c->setGeometry(row.rect);
            if (row.kind == Combo) c->setEditable(false);
            c->setMaxVisibleItems(12);
            for (std::string_view item : row.items) c->addItem(Utf8(item));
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
            if (row.caption != nullptr) b->setText(caption);
            return b;
        }
        case TextView: {
            auto* m = new QPlainTextEdit(parent);
            m->setObjectName(Latin(row.name));
            m->setGeometry(row.rect);
            m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            m->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            if (!row.keepsUndo) m->setUndoRedoEnabled(false);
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
                if (row.hidden) a->setVisible(false);
                if (row.checked) {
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
