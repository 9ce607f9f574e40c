// The fleet additions to the windows as data, in the neutral types of the main window's
// description: the plan window's controls (a list with its columns, Apply as the default button,
// Stop, the Keep going check box, Save results…, a progress bar, a status line), the menu and
// popup items with their shortcuts, and the Change selected modules… dialog's columns. A
// toolkit window builds them with one loop each, as it builds the main window.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "window/commands.h"
#include "window/description.h"

namespace brenik {

// The commands the additions run (the main window's own stay in window/commands.h).
enum class FleetCommand {
    ExportList,       // File: Export list…
    OpenPlan,         // File: Open a plan…
    ChangeSelected,   // popup: Change selected modules…
    MoveIntoNetwork,  // popup: Move into this network…
    SelectAll,        // the device list: every row
};

// The plan window: its client size and its controls in creation (and tab) order.
inline constexpr int kPlanClientWidth = 760;
inline constexpr int kPlanClientHeight = 420;
inline constexpr const char* kPlanTitleKey = "lang_Plan_Title";

enum class PlanControlKind {
    List,   // several columns, one row per module, read-only, rows selectable
    Label,  // one line of status: why the plan cannot be read, why Apply is disabled, the summary
    Progress,  // done of total
    Check,
    Button,
    DefaultButton,  // Enter presses it
};
struct PlanControlRow {
    const char* name;
    PlanControlKind kind;
    Rect rect;
    const char* textKey;  // none: no text
};
std::span<const PlanControlRow> PlanControls();
// The plan list's columns, in order: MAC, IP, heard on, changes, verdict.
std::span<const ListColumn> PlanColumns();
const PlanControlRow* FindPlanControl(std::string_view name);

// The menu bar's and the device list's popup's new items. Each goes into `parent` before the
// item named `before` (none: at the end); a separator row has no name.
struct FleetMenuRow {
    MenuKind kind;  // Item or Separator
    const char* name;
    const char* parent;
    const char* before;
    const char* textKey;
    std::optional<FleetCommand> command = std::nullopt;
};
std::span<const FleetMenuRow> FleetMenus();

// Keyboard shortcuts: on a new item (by name), or on a command the main window already has.
struct Shortcut {
    const char* keys;  // "Ctrl+E", "F5": the form both toolkits parse
    std::optional<FleetCommand> fleet = std::nullopt;
    std::optional<Command> main = std::nullopt;
};
std::span<const Shortcut> FleetShortcuts();

// The Export list… save dialog's file types: the text key of the type's name, the pattern, and
// whether only the Windows build offers it.
struct ExportType {
    const char* textKey;
    const char* pattern;
    bool excel;  // UTF-16 for Excel (ExportListExcel); else UTF-8 (ExportListCsv)
    bool windowsOnly;
};
std::span<const ExportType> ExportTypes();
// The Open a plan… dialog's file types.
inline constexpr const char* kPlanFileTypesKey = "lang_OpenPlan_Types";
inline constexpr const char* kPlanFilePatterns = "*.csv *.json";

// The Change selected modules… dialog: one line per parameter field with its "change" box, the
// value, and the "count up" box where the field counts up (CanCountUp); the captions' keys.
inline constexpr const char* kChangeTitleKey = "lang_Change_Title";
inline constexpr const char* kChangeBoxKey = "lang_Change_Change";
inline constexpr const char* kCountUpBoxKey = "lang_Change_CountUp";

}  // namespace brenik
