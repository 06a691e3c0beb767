/*
 * Reads the updating and erasing pictures as packed one-bit rows and checks them by area, counting
 * dark pixels or comparing two pictures over rectangles whose right and bottom edges are left out.
 */
#include "flashloader/pictures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using bootmon::Picture;

bool dark(const Picture& picture, int x, int y) {
    // Eight pixels share a byte, the leftmost in the top bit, and a clear bit is dark. For x = 10
    // this tests mask 0x20 in byte 1 of the row.
    return (picture[static_cast<std::size_t>(y) * bootmon::picture_row_bytes + static_cast<std::size_t>(x / 8)] &
            (0x80 >> (x % 8))) == 0;
}

int dark_pixels(const Picture& picture, int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            count += dark(picture, x, y) ? 1 : 0;
        }
    }
    return count;
}

bool same_area(const Picture& a, const Picture& b, int left, int top, int right, int bottom) {
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (dark(a, x, y) != dark(b, x, y)) {
                return false;
            }
        }
    }
    return true;
}

TEST(Pictures, ShareTheLogoAndTheSecondLineAndDifferInTheFirst) {
    const Picture& updating = flashloader::updating_picture();
    const Picture& erasing = flashloader::erasing_picture();

    EXPECT_GT(dark_pixels(updating, 0, 0, 68, 64), 200) << "no logo";
    EXPECT_TRUE(same_area(updating, erasing, 0, 0, 68, 64));
    EXPECT_GT(dark_pixels(updating, 68, 34, 240, 64), 200) << "no second line";
    EXPECT_TRUE(same_area(updating, erasing, 68, 34, 240, 64));
    // One differing pixel is enough here.
    EXPECT_FALSE(same_area(updating, erasing, 68, 0, 240, 34));
}

TEST(Pictures, HaveALitBackground) {
    for (const Picture* picture : {&flashloader::updating_picture(), &flashloader::erasing_picture()}) {
        // The limit is 1920 of 15360 pixels, so a picture with its bits inverted fails this and
        // both corner checks.
        EXPECT_LT(dark_pixels(*picture, 0, 0, 240, 64), 240 * 64 / 8);
        EXPECT_FALSE(dark(*picture, 0, 0));
        EXPECT_FALSE(dark(*picture, 239, 63));
    }
}

}  // namespace
