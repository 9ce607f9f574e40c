// The main window as data, for every toolkit: its controls ({object name, parent, kind,
// position and size, extras}), its menus, its texts ({object name, text key, hint key}), the
// device list's columns and colours, and the fonts. Every object name is the one the window's
// description gives; positions are in pixels relative to the parent. A toolkit window builds
// itself from these tables with one loop each.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "window/commands.h"
#include "window/edit_rules.h"

namespace brenik {

struct ParamField;

// A position and size in pixels.
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    constexpr int right() const { return x + width; }
    constexpr bool operator==(const Rect&) const = default;
};

// Horizontal alignment of a label's text; the text is always centred vertically.
enum class Align { Left, Right, Center };

// A font by family and pixel size, with the families (UTF-8 names) that stand in for it where
// it is not installed, in order of preference, before the CJK stand-ins every font has. A
// toolkit uses the first of them that is installed and lets the later ones fill in glyphs.
struct FontSpec {
    const char* family;
    int pixelSize;
    std::span<const char* const> standIns;
};

// CJK-capable families for every font, after its own stand-ins.
inline constexpr const char* kCjkStandIns[] = {"WenQuanYi Zen Hei",  "Noto Sans CJK SC",
                                               "Source Han Sans SC", "Droid Sans Fallback",
                                               "AR PL UMing CN",     "DejaVu Sans"};

inline constexpr const char* kSimSunStandIns[] = {"宋体", "NSimSun"};
// The device list's rows: with half-width Latin letters and digits as in SimSun, so that a
// 12-digit MAC address fits its 85-pixel column.
inline constexpr const char* kSimSunMonoStandIns[] = {"宋体", "NSimSun", "WenQuanYi Zen Hei Mono",
                                                      "Noto Sans Mono CJK SC"};

inline constexpr FontSpec kMainFont = {"SimSun", 12, kSimSunStandIns};      // 9 pt: main window
inline constexpr FontSpec kListFont = {"SimSun", 12, kSimSunMonoStandIns};  // the device list
inline constexpr FontSpec kAboutFont = {"MS Sans Serif", 11, {}};  // 8 pt: the About window
inline constexpr FontSpec kHintFont = {"Tahoma", 11, {}};          // 8 pt: balloon hints

// Hints: shown 50 ms after the pointer comes to rest, in a balloon of at most 200 pixels text
// width; how long they stay is the settings' hint time (kHintHidePauseMs).
inline constexpr int kHintWakeUpDelayMs = 50;
inline constexpr int kHintTextWidth = 200;

// The object name of the client area below the menu bar.
inline constexpr const char* kClientName = "client";
// The client area below the menu is 582 pixels high; the outer width of a window with a single
// border is 6 pixels more than its client width.
inline constexpr int kClientHeight = 582;
inline constexpr int kBorderWidth = 6;

enum class ControlKind {
    Group,       // a classic group frame
    Label,       // a plain-text label
    ClickLabel,  // a label that reports clicks; it takes the size of its text
    Edit,
    Combo,      // a drop-down list of fixed items
    PortCombo,  // the serial port list, which reports its drop-down and close-up
    Check,
    Button,
    TextView,    // a read-only-by-use text view with a vertical scroll bar
    DeviceList,  // the three-column list of found modules
};

// What only some kinds of control have.
struct ControlExtras {
    const char* caption = nullptr;                  // a fixed caption, not from the table
    Align align = Align::Left;                      // labels
    int tag = 0;                                    // click labels
    bool bold = false;                              // click labels
    int maxLength = 0;                              // edits: typing limit; 0: none
    KeyRule keys = KeyRule::None;                   // edits
    std::span<const std::string_view> items = {};   // drop-down lists
    bool keepsUndo = true;                          // text views
    bool hidden = false;                            // groups
    std::optional<Command> command = std::nullopt;  // buttons and the copy label
    const char* helpKey = nullptr;                  // help labels: the text a click shows
};

struct ControlRow {
    const char* name;
    const char* parent;
    ControlKind kind;
    Rect rect;  // click labels: the top-left corner only
    ControlExtras extra = {};
};

enum class MenuKind { Menu, Popup, Item, Separator };

struct MenuExtras {
    bool reportsErrors = false;  // errors of the command are shown (else swallowed)
    bool hidden = false;
    bool checked = false;  // a check-mark item, checked at start
};

struct MenuRow {
    MenuKind kind;
    const char* name;    // separators: none
    const char* parent;  // "mm1" (the menu bar), a menu's name, or none for the popup
    int tag = 0;
    std::optional<Command> command = std::nullopt;
    MenuExtras extra = {};
};

struct TextRow {
    const char* name;
    const char* textKey;  // the caption; none: the control keeps its caption
    const char* hintKey;  // the hint; none: no hint
};

std::span<const ControlRow> MainControls();
std::span<const MenuRow> MainMenus();
std::span<const TextRow> MainTexts();
// Labels that sit on a group's frame line, right after the group's caption.
struct FrameLabel {
    const char* label;
    const char* group;
};
std::span<const FrameLabel> FrameLabels();
// The device list's columns, in order: caption key and width.
struct ListColumn {
    const char* textKey;
    int width;
};
std::span<const ListColumn> DeviceColumns();
// The device list's row colours: a selected row has the system's highlight colour whether or
// not the list has the focus, every other row the window colour.
inline constexpr bool kSelectedRowAlwaysHighlighted = true;
// The groups shown only while the window is expanded.
std::span<const char* const> ExpandedGroups();
// The controls of the destination, enabled only for the work modes that use it.
std::span<const char* const> DestinationControls();

// A colour by its red, green and blue parts.
struct Colour {
    int red, green, blue;
};

// The About window: 473 x 215 pixels, its controls in creation order.
inline constexpr int kAboutClientWidth = 473;
inline constexpr int kAboutClientHeight = 215;
enum class AboutKind {
    Picture,       // the picture, sized to it (only its top-left corner is given)
    Label,         // one line
    WrappedLabel,  // several lines, from the top
    Bevel,         // a sunken line along the top edge
    Link,          // an underlined label in the link colour that opens its text when clicked
    OkButton,      // the default button; hides the window
};
// The kinds whose text is one line (fitted to it where it is wider than described).
inline constexpr bool OneLineText(AboutKind kind) {
    return kind == AboutKind::Label || kind == AboutKind::Link;
}
struct AboutRow {
    const char* name;
    AboutKind kind;
    Rect rect;
    const char* textKey;  // none: no text from the table
};
std::span<const AboutRow> AboutControls();
inline constexpr Colour kLinkColour = {0, 0, 255};
// The window caption's key; the label that shows " V" and the version text.
inline constexpr const char* kAboutTitleKey = "lang_About_Title";
inline constexpr const char* kAboutVersionLabel = "lbl_version";

// The expand switch's geometry from grp_More and grp_Param.
struct ExpandGeometry;
ExpandGeometry MainExpandGeometry();
// The row of the control with that name, or null; its index in MainControls(), or -1.
const ControlRow* FindControl(std::string_view name);
int ControlIndex(std::string_view name);
// The index in MainControls() of each parameter field's control, in the order of the field
// table (params/field_table.h), found once.
std::span<const int> ParamControlRows();
// The work-mode box: a choice of the user there runs the work-mode rule.
inline constexpr const char* kWorkModeBox = "cbb_ModuleWork";
// Every drop-down list shows at most 12 items at a time.
inline constexpr int kComboVisibleItems = 12;
// The command of the button, or of the menu or popup item, with that name.
std::optional<Command> ButtonCommand(std::string_view name);
std::optional<Command> MenuItemCommand(std::string_view name);
// The control of a parameter field (params/field_table.h): edt_<name> for addresses and
// numbers, cbb_<name> for choices, chk_<name> for switches.
std::string ParamControlName(const ParamField& field);

}  // namespace brenik
