// The display frame page as other threads read it while the driver writes.

#include "modules/board/lcd_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace modules::testing::lcd_frame {

void fillFrame(std::uint8_t value) {
    const LcdFrameAccess frame;
    std::fill_n(frame.page(), kLcdFramePageBytes, value);
}

// The writer fills the whole page with one value per access; every
// snapshot a reader takes meanwhile shows one value throughout.
TEST(LcdFrame, SnapshotsTakenWhileTheDriverWritesAreWholeFrames) {
    const std::uint64_t writesBefore = SnapshotLcdFrame().writes;
    constexpr int kWrites = 2000;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < kWrites; ++i) fillFrame(i % 2 == 0 ? 0xFF : 0x00);
        done = true;
    });
    std::uint64_t lastWrites = writesBefore;
    int torn = 0;
    while (!done) {
        const LcdFrameSnapshot snapshot = SnapshotLcdFrame();
        if (std::any_of(snapshot.picture.begin(), snapshot.picture.end(),
                        [&](std::uint8_t byte) { return byte != snapshot.picture[0]; })) {
            ++torn;
        }
        EXPECT_GE(snapshot.writes, lastWrites);
        lastWrites = snapshot.writes;
    }
    writer.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(SnapshotLcdFrame().writes, writesBefore + kWrites);
}

TEST(LcdFrame, AWaitEndsWithTheNextWriteOrTheTimeout) {
    const std::uint64_t writes = SnapshotLcdFrame().writes;
    EXPECT_EQ(WaitForLcdFrameWrite(writes, std::chrono::milliseconds(1)), writes);
    std::thread writer([] { fillFrame(0x00); });
    EXPECT_EQ(WaitForLcdFrameWrite(writes, std::chrono::minutes(1)), writes + 1);
    writer.join();
}

}  // namespace modules::testing::lcd_frame
