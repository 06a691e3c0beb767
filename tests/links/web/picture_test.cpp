// The display picture's bytes, from frames made for the purpose.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "links/web/picture_server.h"
#include "platform/byteorder/byte_order.h"

namespace links::web {
namespace picture_test {

using Frame = std::array<std::uint8_t, kFrameBytes>;
using Picture = std::array<std::uint8_t, kPictureBytes>;

TEST(DisplayPictureTest, TheHeadIsThatOfA240By64OneBitBitmap) {
    Frame frame{};
    Picture picture{};
    MakePicture(frame.data(), picture.data());
    EXPECT_EQ(picture[0], 'B');
    EXPECT_EQ(picture[1], 'M');
    const struct {
        std::size_t offset;
        std::uint32_t value;
    } fields[] = {{2, 2110}, {6, 0}, {10, 62}, {14, 40}, {18, 240}, {22, 64}, {30, 0}, {34, 384}, {38, 0}, {46, 0}};
    for (const auto& field : fields) EXPECT_EQ(byteorder::load_le32(&picture[field.offset]), field.value) << field.offset;
    EXPECT_EQ(byteorder::load_le16(&picture[26]), 1u);
    EXPECT_EQ(byteorder::load_le16(&picture[28]), 1u);
    EXPECT_EQ(byteorder::load_le32(&picture[54]), 0u) << "entry 0 black";
    EXPECT_EQ(byteorder::load_le32(&picture[58]), 0x00FFFFFFu) << "entry 1 white";
}

// The file starts with the display's bottom row; a set pixel is black
// (entry 0), and each row is padded with two bytes 0xFF.
TEST(DisplayPictureTest, RowsGoBottomUpInvertedAndPadded) {
    Frame frame{};
    frame.fill(0xFF);
    Picture picture{};
    MakePicture(frame.data(), picture.data());
    for (std::size_t row = 0; row < kFrameRows; ++row) {
        for (std::size_t i = 0; i < 30; ++i) ASSERT_EQ(picture[62 + row * 32 + i], 0x00) << row;
        ASSERT_EQ(picture[62 + row * 32 + 30], 0xFF);
        ASSERT_EQ(picture[62 + row * 32 + 31], 0xFF);
    }
    frame.fill(0);
    frame[63 * kFrameRowBytes] = 0x80;  // the bottom row's leftmost pixel
    frame[0 * kFrameRowBytes + 29] = 0x01;  // the top row's rightmost pixel
    MakePicture(frame.data(), picture.data());
    EXPECT_EQ(picture[62], 0x7F);
    EXPECT_EQ(picture[62 + 63 * 32 + 29], 0xFE);
    EXPECT_EQ(picture[62 + 63 * 32], 0xFF);
}

}  // namespace picture_test
}  // namespace links::web
