/*
 * Holds the fleet additions as constant tables and hands them out as spans over static storage, so
 * the returned views stay valid for the program's life. Toolkit code walks each span in order: the
 * plan controls in creation and tab order, the columns left to right, and the menu rows in
 * insertion order. FindPlanControl is the one lookup, a linear search by name.
 */
#include "window/fleet_description.h"

namespace brenik {

namespace {

using enum PlanControlKind;

// In the 760 by 420 client area the buttons sit 8 pixels apart and end at 752. That leaves the
// same 8-pixel margin on the right as on the left, and 8 below the buttons' bottom at 412.
constexpr PlanControlRow kPlanControls[] = {
    {"lst_Plan", List, {8, 8, 744, 330}, nullptr},
    {"lbl_PlanStatus", Label, {8, 344, 744, 16}, nullptr},
    {"prg_Plan", Progress, {8, 364, 744, 16}, nullptr},
    {"chk_KeepGoing", Check, {8, 390, 200, 20}, "lang_Plan_KeepGoing"},
    {"btn_Apply", DefaultButton, {376, 386, 88, 26}, "lang_Plan_Apply"},
    {"btn_Stop", Button, {472, 386, 88, 26}, "lang_Plan_Stop"},
    {"btn_SaveResults", Button, {568, 386, 88, 26}, "lang_Plan_SaveResults"},
    {"btn_PlanClose", Button, {664, 386, 88, 26}, "lang_Plan_Close"},
};

// The widths sum to 740, four pixels less than the list's width of 744.
constexpr ListColumn kPlanColumns[] = {
    {"lang_Plan_Col_Mac", 100},     {"lang_Plan_Col_Ip", 100},      {"lang_Plan_Col_HeardOn", 100},
    {"lang_Plan_Col_Changes", 250}, {"lang_Plan_Col_Verdict", 190},
};

// Taken in table order, each placed before N1, the File rows end up as ExportList, OpenPlan,
// separator, N1. The popup rows have no before item, so they are appended after a leading
// separator.
constexpr FleetMenuRow kFleetMenus[] = {
    {MenuKind::Item, "ExportList", "N2", "N1", "lang_Menu_ExportList", FleetCommand::ExportList},
    {MenuKind::Item, "OpenPlan", "N2", "N1", "lang_Menu_OpenPlan", FleetCommand::OpenPlan},
    {MenuKind::Separator, nullptr, "N2", "N1", nullptr},
    {MenuKind::Separator, nullptr, "pm_NetDev", nullptr, nullptr},
    {MenuKind::Item, "ChangeSelected", "pm_NetDev", nullptr, "lang_pm_ChangeSelected",
     FleetCommand::ChangeSelected},
    {MenuKind::Item, "MoveIntoNetwork", "pm_NetDev", nullptr, "lang_pm_MoveIntoNetwork",
     FleetCommand::MoveIntoNetwork},
};

// F5 carries no fleet command and binds the main window's Command::NetScan instead. SelectAll has
// a shortcut but no menu row.
constexpr Shortcut kShortcuts[] = {
    {"Ctrl+E", FleetCommand::ExportList},     {"Ctrl+O", FleetCommand::OpenPlan},
    {"Ctrl+M", FleetCommand::ChangeSelected}, {"Ctrl+A", FleetCommand::SelectAll},
    {"F5", std::nullopt, Command::NetScan},
};

// Both types match *.csv; only the excel flag decides which writer produces the file, and only the
// Excel type is Windows-only.
constexpr ExportType kExportTypes[] = {
    {"lang_Export_Utf8", "*.csv", false, false},
    {"lang_Export_Excel", "*.csv", true, true},
};

}  // namespace

std::span<const PlanControlRow> PlanControls() {
    return kPlanControls;
}

std::span<const ListColumn> PlanColumns() {
    return kPlanColumns;
}

// Compares by content, string_view against the C string; an unknown name gives nullptr.
const PlanControlRow* FindPlanControl(std::string_view name) {
    for (const PlanControlRow& row : kPlanControls)
        if (name == row.name) return &row;
    return nullptr;
}

std::span<const FleetMenuRow> FleetMenus() {
    return kFleetMenus;
}

std::span<const Shortcut> FleetShortcuts() {
    return kShortcuts;
}

std::span<const ExportType> ExportTypes() {
    return kExportTypes;
}

}  // namespace brenik
