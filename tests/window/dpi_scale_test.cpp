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
