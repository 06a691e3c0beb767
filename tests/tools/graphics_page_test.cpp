// The page of drawing primitives: drawn through the graphics modules, it
// reaches the display frame with each primitive where the page puts it, and
// the firmware shows the same page on its display when asked to.

#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "tests/platform/net/tcp_client.h"
#include "tests/support/child_program.h"
#include "tests/support/temporary_folder.h"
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
    EXPECT_FALSE(lit(frame, 2 + 30 * 6 + 13, 48));
    EXPECT_TRUE(lit(frame, 2 + 30 * 6, 48));
    EXPECT_TRUE(lit(frame, 230, 41));  // the circle, round its empty centre
    EXPECT_FALSE(lit(frame, 222, 41));
}

// The firmware's --display picture shows a set pixel dark: PBM's 1.
TEST(GraphicsPage, TheFirmwareShowsThePageOnItsDisplay) {
    const test_support::TemporaryFolder folder("graphics_page_firmware");
    const std::filesystem::path picture = folder / "panel.pbm";
    test_support::ChildProgram::Start start;
    start.arguments = {FIRMWARE_PROGRAM, "--nvram", (folder / "firmware.nvram").string(), "--files",
                       (folder / "firmware.files").string(), "--scpi-bind", "127.0.0.1", "--scpi-port",
                       std::to_string(net::testing::freeHostPort()), "--web-port",
                       std::to_string(net::testing::freeHostPort()), "--picture-port",
                       std::to_string(net::testing::freeHostPort()), "--demo", "1", "--display", picture.string()};
    start.errors = folder / "stderr.txt";
    {
        test_support::ChildProgram run(start);
        ASSERT_TRUE(run.waitForLine("firmware: demo page 1 of ", std::chrono::seconds(60))) << run.printed();
        run.signal(SIGTERM);
        EXPECT_EQ(run.wait(), test_support::exited(0));
    }
    const modules::LcdFramePicture frame = drawPrimitivesPage();
    const std::string expected = "P4\n240 64\n" + std::string(frame.begin(), frame.end());
    EXPECT_TRUE(test_support::readText(picture) == expected);
}

}  // namespace tools::testing::graphics_page
