/*
 * Holds the main window, its menus and its About window as constant tables in creation order, and
 * hands each table out as a span over static storage, so the span stays valid for the whole run.
 * The name lookups (FindControl, ControlIndex, ButtonCommand, MenuItemCommand) scan a table from
 * its start and return the first row whose name matches. ParamControlRows turns each parameter
 * field into its control name with ParamControlName and then into a row index with ControlIndex,
 * once. MainExpandGeometry reads the rectangles of grp_More and grp_Param, so those two rows must
 * stay in kControls.
 */
#include "window/description.h"

#include <array>
#include <iterator>

#include "params/field_table.h"
#include "protocol/params.h"
#include "window/expand_place.h"

namespace brenik {

namespace {

using enum ControlKind;

// Every right-aligned caption of the parameter rows and lbl_SelectCom uses this, so their text
// ends at a common right edge next to the fields.
constexpr Align kRight = Align::Right;

// The parameter area: nine rows 35 pixels apart from top 16, captions right-aligned at the left.
constexpr int RowTop(int row) {
    // Relative to grp_Param: row 0 is at 16 and row 8 at 16 + 35 * 8 = 296, so the last 21-pixel
    // field ends at 317, inside the group's height of 333.
    return 16 + 35 * row;
}
constexpr Rect RowLabel(int row) {
    // A 13-pixel label placed 4 pixels below the field's top has its middle at 4 + 6.5 = 10.5, the
    // same as the middle of the 21-pixel field, so caption and field line up. The label spans x 11
    // to 111, clear of the fields at 139.
    return {11, RowTop(row) + 4, 100, 13};
}
constexpr Rect RowField(int row, int x = 139, int width = 135) {
    // The default field runs from 139 to 274. Row 5 splits that width into three boxes: 139 + 61 =
    // 200, then 202 + 35 = 237, then 239 + 35 = 274, so all three end at the same right edge as
    // the full-width fields.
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
    {"lbl_More", "grp_More", Label, {16, 18, 197, 13}, {.align = Align::Center}},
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

// The caption and hint keys per object name, applied by name rather than by position, so its order
// need not follow kControls. Controls that are absent here or have a null textKey keep the caption
// from their extras. The three parity, data and stop boxes share one hint key. For lbl_ComSet and
// lbl_NetSet, the hint key equals the helpKey their row in kControls gives.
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

// Both labels have y 0 and x 110 in kControls, which puts them on their group's top frame line
// after the caption.
constexpr FrameLabel kFrameLabels[] = {{"lbl_ComSet", "grp_ComSet"}, {"lbl_NetSet", "grp_NetSet"}};
// The three widths add up to 100 + 85 + 42 = 227 pixels, which leaves room inside the list's
// 251-pixel width.
constexpr ListColumn kDeviceColumns[] = {
    {"lang_lv_NetDev_IP", 100}, {"lang_lv_NetDev_MAC", 85}, {"lang_lv_NetDev_Ver", 42}};
// These four groups sit at x 620 or 621, right of the parameter, log and operation groups, which
// end at 325 + 286 = 611. Showing or hiding them is what the expand switch changes.
constexpr const char* kExpandedGroups[] = {"grp_More", "grp_ID", "grp_Special", "grp_Hex"};
// The edits and captions of parameter rows 7 and 8, so a work mode without a destination greys out
// the fields together with their captions.
constexpr const char* kDestinationControls[] = {"edt_DeIP", "edt_DePort", "lbl_DeIP", "lbl_DePort"};

// img_About has a zero size because the picture decides it. lbl_version has no text key because it
// shows the version text (kAboutVersionLabel). The OK button ends at 307 + 111 = 418, inside the
// 473-pixel client width.
constexpr AboutRow kAboutControls[] = {
    {"img_About", AboutKind::Picture, {10, 32, 0, 0}, nullptr},
    {"lbl_SoftName", AboutKind::Label, {170, 31, 247, 13}, "lang_About_SoftName"},
    {"lbl_About_version", AboutKind::Label, {170, 51, 41, 13}, "lang_About_Version"},
    {"lbl_version", AboutKind::Label, {212, 51, 157, 13}, nullptr},
    {"lbl_Aboutl_Description",
     AboutKind::WrappedLabel,
     {170, 71, 265, 73},
     "lang_About_Description"},
    {"Bevel1", AboutKind::Bevel, {25, 148, 409, 9}, nullptr},
    {"lbl_About_Contact", AboutKind::Label, {39, 168, 73, 13}, "lang_About_Contact"},
    {"lbl_About_Website", AboutKind::Link, {106, 167, 121, 13}, "lang_About_Website"},
    {"lbl_About_Tel", AboutKind::Label, {39, 182, 82, 13}, "lang_About_Tel"},
    {"lbl_About_Email", AboutKind::Label, {124, 182, 121, 13}, "lang_About_Email"},
    {"btn_About_Yes", AboutKind::OkButton, {307, 171, 111, 25}, "lang_About_OK"},
};

}  // namespace

// Each of these accessors converts a static array to a span of its full length; no copy is made,
// and callers must not expect ownership.
std::span<const AboutRow> AboutControls() {
    return kAboutControls;
}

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
std::span<const ListColumn> DeviceColumns() {
    return kDeviceColumns;
}
std::span<const char* const> ExpandedGroups() {
    return kExpandedGroups;
}
std::span<const char* const> DestinationControls() {
    return kDestinationControls;
}

// The match is by content: a string_view compared with each row's C string. A duplicate name would
// always resolve to its first row. Callers get null for an unknown name and have to check for it.
const ControlRow* FindControl(std::string_view name) {
    for (const ControlRow& row : kControls)
        if (name == row.name) return &row;
    return nullptr;
}

// The index is also the creation and focus order, because kControls is listed in that order; -1
// marks an unknown name.
int ControlIndex(std::string_view name) {
    for (std::size_t i = 0; i < std::size(kControls); ++i)
        if (name == kControls[i].name) return static_cast<int>(i);
    return -1;
}

// The function-local static is built on the first call only; C++ makes that initialisation run
// once even with concurrent callers. Each later call returns the same array.
std::span<const int> ParamControlRows() {
    static const auto rows = [] {
        // The array has one entry per field in kParamFields, in the same order, so entry i belongs
        // to field i.
        std::array<int, kParamFields.size()> found{};
        // For example, a Flag field named RS485 would give chk_RS485 and that row's index. A field
        // whose control is not in kControls leaves -1 here, and users of the span must allow for
        // it.
        for (std::size_t i = 0; i < kParamFields.size(); ++i)
            found[i] = ControlIndex(ParamControlName(kParamFields[i]));
        return found;
    }();
    return rows;
}

// With the current rows this yields {621, 229, 11}: the x and width of grp_More, followed by the x
// of grp_Param.
ExpandGeometry MainExpandGeometry() {
    // FindControl is dereferenced without a null check, so grp_More and grp_Param have to stay in
    // kControls under these names.
    const Rect more = FindControl("grp_More")->rect;
    return {more.x, more.width, FindControl("grp_Param")->rect.x};
}

// Only rows of kind Button count. lbl_HexCopy carries a command too, but it is a ClickLabel, so
// its name gives an empty optional here.
std::optional<Command> ButtonCommand(std::string_view name) {
    for (const ControlRow& row : kControls)
        if (row.kind == ControlKind::Button && name == row.name) return row.extra.command;
    return std::nullopt;
}

// Menus, the popup and separators are skipped, and separators have no name anyway. Menu-bar and
// popup items are found alike, hidden ones included: "N43" gives SaveSettings.
std::optional<Command> MenuItemCommand(std::string_view name) {
    for (const MenuRow& row : kMenus)
        if (row.kind == MenuKind::Item && row.name != nullptr && name == row.name)
            return row.command;
    return std::nullopt;
}

// Ip and Number fields are both edit boxes, so they share the edt_ prefix.
std::string ParamControlName(const ParamField& f) {
    switch (f.kind) {
        case FieldKind::Ip:
        case FieldKind::Number:
            return "edt_" + std::string(f.name);
        case FieldKind::Choice:
            return "cbb_" + std::string(f.name);
        case FieldKind::Flag:
            return "chk_" + std::string(f.name);
    }
    // Reached only when f.kind holds a value outside the four enumerators; the empty name then
    // matches no control, so ControlIndex gives -1.
    return {};
}

}  // namespace brenik
