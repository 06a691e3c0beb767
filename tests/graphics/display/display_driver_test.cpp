#include "tests/graphics/graphics_fixture.h"

namespace graphics::testing {
namespace {

using kernel::kDone;

class DisplayDriverTest : public GraphicsTest {
protected:
    static kernel::Result output(const DisplayOutputRequest& request) {
        return dispvga4_outputDriver(0, kernel::argumentOf(&request));
    }

    static DisplayOutputRequest copyRequest(const std::uint8_t* source, int bitOffset, int x, int width) {
        DisplayOutputRequest request{0, static_cast<std::uint16_t>(x), 0, static_cast<std::uint16_t>(width), 1, {}};
        for (DisplayPlaneRecord& plane : request.planes) plane.operation = PlaneOperation::none;
        request.planes[0] = {source, static_cast<std::int16_t>(bitOffset),
                             static_cast<std::uint16_t>((8 - width % 8) % 8), PlaneOperation::copy};
        return request;
    }

    static void clearRow() {
        DisplayOutputRequest request{0, 0, 0, kPanelWidth, 1, {}};
        request.planes[0].operation = PlaneOperation::fillZeros;
        ASSERT_EQ(output(request), kDone);
    }
};

TEST_F(DisplayDriverTest, CopiesAreBitExactWhateverTheAlignment) {
    const std::uint8_t source[] = {0b10110011, 0b10000000};
    clearRow();
    ASSERT_EQ(output(copyRequest(source, 0, 7, 1)), kDone);
    EXPECT_EQ(lcdFrameBuffer()[0], 0x01);
    EXPECT_EQ(lcdFrameBuffer()[1], 0x00);
    clearRow();
    ASSERT_EQ(output(copyRequest(source, 0, 2, 8)), kDone);
    EXPECT_EQ(frameRow(0, 0, 12), "..#.##..##..");
    DisplayOutputRequest inverted = copyRequest(source, 0, 2, 8);
    inverted.planes[0].operation = PlaneOperation::copyInverted;
    ASSERT_EQ(output(inverted), kDone);
    EXPECT_EQ(frameRow(0, 0, 12), "...#..##....");
}

TEST_F(DisplayDriverTest, ARequestWhosePlaneZeroIsNoneLeavesTheFrame) {
    clearRow();
    DisplayOutputRequest request{0, 0, 0, 8, 1, {}};
    request.planes[0].operation = PlaneOperation::none;
    request.planes[1].operation = PlaneOperation::fillOnes;
    ASSERT_EQ(output(request), kDone);
    EXPECT_EQ(lcdFrameBuffer()[0], 0x00);
}

TEST_F(DisplayDriverTest, CopiesOfPartialSourceRowsAreRefused) {
    const std::uint8_t source[] = {0xFF};
    DisplayOutputRequest request = copyRequest(source, 0, 0, 5);
    request.planes[0].rowSkip = 0;
    EXPECT_EQ(output(request), DisplayCode::badRequest);
}

TEST_F(DisplayDriverTest, InstallOfTheWholeDriverTwiceIsFineAndRemoveEndsOutput) {
    EXPECT_EQ(dispvga4_installDriver(kWholeModule, kNoArgument), kDone);
    ASSERT_EQ(dispvga4_removeDriver(kWholeModule, kNoArgument), kDone);
    DisplayOutputRequest request{0, 0, 0, 8, 1, {}};
    request.planes[0].operation = PlaneOperation::fillOnes;
    EXPECT_EQ(output(request), DisplayCode::notInstalled);
    EXPECT_EQ(dispvga4_removeDriver(0, kNoArgument), DisplayCode::notInstalled);
}

// A set frame bit shows the opposite of the background: colour set 0 has a
// white background (descending colour RAM), the inverted set 2 a black one.
TEST_F(DisplayDriverTest, TheColourSetDecidesThePolarityOfTheColourRam) {
    installSheetAndWindow0();
    EXPECT_EQ(displayColourRam()[0], 0xFFF);
    std::uint8_t inverted = 2;
    ASSERT_EQ(colour_changeSet(kWholeModule, kernel::argumentOf(&inverted)), kDone);
    ASSERT_EQ(sheet_updateColours(0, kNoArgument), kDone);
    ASSERT_EQ(sheet_updateBgColour(0, kNoArgument), kDone);
    EXPECT_EQ(displayColourRam()[0], 0x000);
    EXPECT_EQ(displayColourRam()[15], 0x00F);
}

}  // namespace
}  // namespace graphics::testing
