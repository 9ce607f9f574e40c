// The main window as data: its controls ({object name, parent, kind, rect, extras}), its menus
// and its texts ({object name, text key, hint key}), each built or applied by one loop. Every
// object name is the one the window's description gives; positions are in pixels relative to
// the parent.
#pragma once

#include <QObject>
#include <QRect>
#include <optional>
#include <span>
#include <string_view>

#include "present/texts.h"
#include "window/commands.h"
#include "window/edit_rules.h"

class QMainWindow;
class QWidget;

namespace brenik {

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

// The property of an edit that holds its key rule (window/edit_rules.h).
inline constexpr const char* kKeyRuleProperty = "keyRule";
// The number of a click label or menu item as the window's description gives it.
inline constexpr const char* kTagProperty = "tag";
// The object name of the client area below the menu bar.
inline constexpr const char* kClientName = "client";

// What only some kinds of control have.
struct ControlExtras {
    const char* caption = nullptr;                           // a fixed caption, not from the table
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;  // labels
    int tag = 0;                                             // click labels
    bool bold = false;                                       // click labels
    int maxLength = 0;                                       // edits: typing limit; 0: none
    KeyRule keys = KeyRule::None;                            // edits
    std::span<const std::string_view> items = {};            // drop-down lists
    bool keepsUndo = true;                                   // text views
    bool hidden = false;                                     // groups
    std::optional<Command> command = std::nullopt;           // buttons and the copy label
    const char* helpKey = nullptr;                           // help labels: the text a click shows
};

struct ControlRow {
    const char* name;
    const char* parent;
    ControlKind kind;
    QRect rect;  // click labels: the top-left corner only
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
// The device list's column captions, in column order.
std::span<const char* const> DeviceColumnKeys();
// The groups shown only while the window is expanded.
std::span<const char* const> ExpandedGroups();
// The controls of the destination, enabled only for the work modes that use it.
std::span<const char* const> DestinationControls();

// Creates `rows` in order below `client` (each parent named by an earlier row or the client),
// with the window's font rules; edits with a key rule or typing limit get their edit rules
// (`keyFilter` as event filter, see ui/key_filter.h).
void BuildControls(QWidget* client, std::span<const ControlRow> rows, QObject* keyFilter);
// Creates the menu bar's menus and items and the popup menus of `window` in order.
void BuildMenus(QMainWindow* window, std::span<const MenuRow> rows);
// Puts the texts and hints of `rows` on the objects of `root` with those names.
void ApplyTexts(QObject* root, std::span<const TextRow> rows, const Texts& texts);
// Places each frame label right after its group's caption, sized to its text.
void PlaceFrameLabels(QObject* root, std::span<const FrameLabel> labels);

// The object of type T below `root` with that name.
template <typename T>
T* Named(const QObject* root, const char* name) {
    return root->findChild<T*>(QLatin1String(name));
}

}  // namespace brenik
