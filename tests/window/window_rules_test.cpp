// The windows' small rules every toolkit applies: where a frame label sits on its group's
// frame, the port list's first entry, the copy texts of the device list, the About window's
// version text and the work modes that use the destination.
#include <gtest/gtest.h>

#include "tests/support/memory_controls.h"
#include "tests/support/memory_views.h"
#include "window/window_rules.h"

using namespace brenik;

namespace {

TEST(WindowRules, FrameLabelSitsRightAfterTheGroupCaption) {
    struct Row {
        const char* name;
        int captionWidth, dpi, captionRight, labelLeft;
    } rows[] = {
        // No caption: nothing breaks the frame line, the label is 2 pixels past its start.
        {"empty caption", 0, 96, 8, 10},
        {"caption 50 wide", 50, 96, 62, 64},
        // The caption's width is the font's at that density already; the rest is scaled.
        {"caption at 150%", 75, 144, 12 + 75 + 6, 12 + 75 + 9},
        {"empty caption at 150%", 0, 144, 12, 15},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(GroupCaptionRight(r.captionWidth, r.dpi), r.captionRight);
        EXPECT_EQ(FrameLabelLeft(r.captionWidth, r.dpi), r.labelLeft);
    }
}

TEST(WindowRules, FirstPortEntryIsReplacedOrAddedAndSelected) {
    struct Row {
        const char* name;
        std::vector<std::string> before;
        std::vector<std::string> after;
    } rows[] = {
        {"empty list", {}, {"COM7"}},
        {"one entry", {"COM1"}, {"COM7"}},
        {"the others stay", {"COM1", "COM2", "COM3"}, {"COM7", "COM2", "COM3"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        MemoryPortList ports;
        ports.Entries = r.before;
        ports.Selected = static_cast<int>(r.before.size()) - 1;
        SetFirstPortEntry(ports, "COM7");
        EXPECT_EQ(ports.Entries, r.after);
        EXPECT_EQ(ports.Selected, 0);
    }
}

TEST(WindowRules, CopyTextsOfTheDeviceList) {
    MemoryDeviceList devices;
    EXPECT_FALSE(SelectedMacText(devices));
    EXPECT_FALSE(AllMacsText(devices));
    devices.AddRow("192.168.0.7", "00:11:22:33:44:55", "1.0");
    EXPECT_FALSE(SelectedMacText(devices)) << "no row selected";
    EXPECT_EQ(AllMacsText(devices), "00:11:22:33:44:55") << "no line break after the last";
    devices.AddRow("192.168.0.8", "66:77:88:99:AA:BB", "1.0");
    devices.SelectRow(1);
    EXPECT_EQ(SelectedMacText(devices), "66:77:88:99:AA:BB");
    EXPECT_EQ(AllMacsText(devices), "00:11:22:33:44:55\r\n66:77:88:99:AA:BB");
}

TEST(WindowRules, VersionTextAndDestinationModes) {
    EXPECT_EQ(AboutVersionText("5.0.3.8"), " V5.0.3.8");
    EXPECT_EQ(AboutVersionText(""), " V") << "no version information";
    const bool usesDestination[] = {true, true, false, false};  // UDP, TCP client, servers
    for (int mode = 0; mode < 4; ++mode)
        EXPECT_EQ(WorkModeUsesDestination(mode), usesDestination[mode]) << mode;
}

}  // namespace
