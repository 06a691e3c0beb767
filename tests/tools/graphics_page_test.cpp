// The page of drawing primitives: drawn through the graphics modules, it
// reaches the display frame with each primitive where the page puts it.

#include <gtest/gtest.h>

#include "tools/graphics_page.h"

namespace tools::testing::graphics_page {

bool lit(const modules::LcdFramePicture& frame, int x, int y) {
    return ((frame[static_cast<std::size_t>(y) * modules::kLcdFrameBytesPerRow + x / 8] >> (7 - x % 8)) & 1) != 0;
}

TEST(GraphicsPage, EveryPrimitiveReachesTheDisplayFrame) {
    const modules::LcdFramePicture frame = drawPrimitivesPage();
    EXPECT_TRUE(lit(frame, 1, 1));     // where the thin lines start
    EXPECT_TRUE(lit(frame, 74, 16));   // the wide vertical band
    EXPECT_FALSE(lit(frame, 76, 16));
    EXPECT_TRUE(lit(frame, 82, 2));    // a dashed line: dash, then gap
    EXPECT_FALSE(lit(frame, 86, 2));
    EXPECT_TRUE(lit(frame, 143, 18));  // exclusive-or fills: each alone is lit, their overlap is not
    EXPECT_TRUE(lit(frame, 155, 27));
    EXPECT_FALSE(lit(frame, 150, 22));
    EXPECT_TRUE(lit(frame, 206, 5));   // the clipped child's outline
    EXPECT_TRUE(lit(frame, 15, 48));   // fill style 0 is solid, style 6 empty inside its outline
    EXPECT_FALSE(lit(frame, 2 + 34 * 6 + 15, 48));
    EXPECT_TRUE(lit(frame, 2 + 34 * 6, 48));
}

}  // namespace tools::testing::graphics_page
