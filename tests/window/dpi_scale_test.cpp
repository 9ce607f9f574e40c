// The layout at other screen densities: every rectangle and font of the description scaled by
// dpi/96, each number to the nearest pixel.
#include <gtest/gtest.h>

#include <cstdlib>

#include "window/description.h"
#include "window/dpi_scale.h"

using namespace brenik;

TEST(DpiScale, RoundsEachNumberToTheNearestPixel) {
    struct Row {
        const char* name;
        int pixels, dpi, expected;
    } rows[] = {
        {"96 keeps the pixels", 139, 96, 139},
        {"125 %: 12 px font", 12, 120, 15},
        {"125 %: half a pixel rounds up", 2, 120, 3},  // 2.5
        {"125 %: odd width", 135, 120, 169},           // 168.75
        {"150 %", 21, 144, 32},                        // 31.5
        {"150 %: 582 client height", 582, 144, 873},
        {"200 %", 620, 192, 1240},
        {"negative offsets keep their sign", -5, 144, -8},  // -7.5
        {"no density counts as 96", 250, 0, 250},
    };
    for (const Row& r : rows) EXPECT_EQ(ScalePixels(r.pixels, r.dpi), r.expected) << r.name;
}

TEST(DpiScale, EveryControlWithinHalfAPixelOfItsScaledPlace) {
    for (int dpi : {96, 120, 144}) {
        for (const ControlRow& row : MainControls()) {
            const Rect s = ScaleRect(row.rect, dpi);
            const auto off = [dpi](int scaled, int base) {
                return std::abs(scaled * 96 - base * dpi) * 2 <= 96;
            };
            EXPECT_TRUE(off(s.x, row.rect.x) && off(s.y, row.rect.y) &&
                        off(s.width, row.rect.width) && off(s.height, row.rect.height))
                << row.name << " at " << dpi;
        }
    }
    EXPECT_EQ(ScaleFontPixels(kMainFont, 144), 18);
    EXPECT_EQ(ScaleFontPixels(kHintFont, 120), 14);  // 13.75
    EXPECT_EQ(ScaleFontPixels(FontSpec{"x", 1, {}}, 40), 1);
}

// A one-line text is never cut: its label grows on the free side, and a label after it on the
// same line moves clear of the grown text.
TEST(DpiScale, LabelsGrowToTheirTextsAndMoveTheirNeighbours) {
    struct Row {
        const char* name;
        Rect label;
        Align align;
        int textWidth;
        Rect expected;
    } rows[] = {
        {"a text that fits keeps the place", {170, 51, 41, 13}, Align::Left, 41, {170, 51, 41, 13}},
        {"left: grows to the right", {170, 51, 41, 13}, Align::Left, 44, {170, 51, 44, 13}},
        {"right: grows to the left", {11, 10, 100, 13}, Align::Right, 103, {8, 10, 103, 13}},
        {"centred: on both sides", {50, 0, 20, 13}, Align::Center, 26, {47, 0, 26, 13}},
    };
    for (const Row& r : rows) {
        const Rect got = FitToText(r.label, r.align, r.textWidth);
        EXPECT_TRUE(got.x == r.expected.x && got.y == r.expected.y &&
                    got.width == r.expected.width && got.height == r.expected.height)
            << r.name << ": " << got.x << "," << got.y << " " << got.width << "x" << got.height;
    }

    // "Version:" grown at 120 DPI reaches the version number after it: that moves a pixel clear
    // of the text; the label on the next line and the picture (no text) stay; a neighbour that
    // the text does not reach stays.
    const Rect places[] = {
        {213, 64, 51, 16},    // "Version:", 58 wide here
        {265, 64, 196, 16},   // " V5.0.3.8", 60 wide
        {213, 80, 51, 16},    // the next line
        {13, 40, 100, 100},   // the picture
        {49, 228, 102, 16},   // "Tel.:", fits
        {155, 228, 151, 16},  // its neighbour
    };
    const int widths[] = {58, 60, 70, 0, 60, 90};
    const std::vector<Rect> got = FitLabelsOnTheirLines(places, widths);
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0].width, 58);
    EXPECT_EQ(got[1].x, 213 + 58 + 1);
    EXPECT_EQ(got[1].width, 196);
    EXPECT_EQ(got[2].x, 213);
    EXPECT_EQ(got[2].width, 70);
    EXPECT_EQ(got[3].x, 13);
    EXPECT_EQ(got[3].width, 100);
    EXPECT_EQ(got[4].width, 102);
    EXPECT_EQ(got[5].x, 155);
}
