// The window's description as data: every name once, parents before children, every button
// and menu item with its command, and the expand geometry it gives.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "params/field_table.h"
#include "window/description.h"
#include "window/main_control.h"

using namespace brenik;

TEST(Description, NamesParentsAndCommands) {
    std::set<std::string> names = {kClientName};
    std::set<Command> reached;
    for (const ControlRow& row : MainControls()) {
        EXPECT_EQ(names.count(row.parent), 1U) << row.name << " before its parent " << row.parent;
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        if (row.kind == ControlKind::Button) {
            EXPECT_TRUE(row.extra.command) << row.name;
        }
        if (row.extra.command) reached.insert(*row.extra.command);
        if (row.kind != ControlKind::ClickLabel) {
            EXPECT_GT(row.rect.width, 0) << row.name;
            EXPECT_GT(row.rect.height, 0) << row.name;
        }
    }
    for (const MenuRow& row : MainMenus()) {
        if (row.kind == MenuKind::Separator) continue;
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        if (row.kind == MenuKind::Item) {
            ASSERT_TRUE(row.command) << row.name;
            reached.insert(*row.command);
            EXPECT_EQ(MenuItemCommand(row.name), row.command) << row.name;
        }
    }
    // Every command of the table is reachable from a control or a menu.
    for (const CommandRow& c : kCommandTable) EXPECT_EQ(reached.count(c.command), 1U);
    for (const TextRow& row : MainTexts()) EXPECT_EQ(names.count(row.name), 1U) << row.name;
    EXPECT_EQ(ButtonCommand("btn_Ini"), Command::SaveSettings);
    EXPECT_EQ(ButtonCommand("N14"), std::nullopt);  // a menu item, not a button
    EXPECT_EQ(DeviceColumns().size(), 3U);
}

TEST(Description, ExpandGeometry) {
    EXPECT_EQ(OuterWidth(MainExpandGeometry(), false), 626);
    EXPECT_EQ(OuterWidth(MainExpandGeometry(), true), 866);
}

TEST(Description, AboutWindow) {
    std::set<std::string> names;
    int texts = 0;
    for (const AboutRow& row : AboutControls()) {
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        EXPECT_LE(row.rect.right(), kAboutClientWidth) << row.name;
        if (row.textKey != nullptr) {
            EXPECT_EQ(std::string(row.textKey).rfind("lang_About_", 0), 0U) << row.name;
            ++texts;
        }
    }
    // Every About text of the table but the title (the caption) has its control.
    EXPECT_EQ(texts, 8);
    EXPECT_EQ(names.count(kAboutVersionLabel), 1U);
}

TEST(Description, EveryParameterFieldHasAControlOfItsKind) {
    for (const ParamField& f : kParamFields) {
        const std::string name = ParamControlName(f);
        const ControlRow* row = FindControl(name);
        ASSERT_NE(row, nullptr) << name;
        const ControlKind expected = f.kind == FieldKind::Choice ? ControlKind::Combo
                                     : f.kind == FieldKind::Flag ? ControlKind::Check
                                                                 : ControlKind::Edit;
        EXPECT_EQ(row->kind, expected) << name;
    }
}
