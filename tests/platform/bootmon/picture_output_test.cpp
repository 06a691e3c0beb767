#include "platform/bootmon/picture_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/temporary_folder.h"

namespace {

bootmon::Picture lit_picture_with_dark_pixel(int x, int y) {
    bootmon::Picture picture{};
    picture.fill(0xFF);
    picture[static_cast<std::size_t>(y) * bootmon::picture_row_bytes + static_cast<std::size_t>(x / 8)] &=
        static_cast<std::uint8_t>(~(0x80 >> (x % 8)));
    return picture;
}

TEST(PictureOutput, APbmFileShowsLitPixelsWhiteAndDarkOnesBlack) {
    const test_support::TemporaryFolder folder("picture_output");
    const auto path = folder / "picture.pbm";
    bootmon::write_pbm_file(path, lit_picture_with_dark_pixel(1, 0));

    std::ifstream file(path, std::ios::binary);
    const std::string contents((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string header = "P4\n240 64\n";
    ASSERT_EQ(contents.size(), header.size() + 1920);
    EXPECT_EQ(contents.substr(0, header.size()), header);
    EXPECT_EQ(static_cast<std::uint8_t>(contents[header.size()]), 0x40);
    EXPECT_EQ(contents.find_first_not_of('\0', header.size() + 1), std::string::npos);
}

TEST(PictureOutput, TextShowsEachTwoByFourPixelsAsOneBrailleCell) {
    const std::string text = bootmon::picture_as_text(lit_picture_with_dark_pixel(3, 5));

    const std::string blank = "\u2800";
    const std::size_t line_bytes = 120 * blank.size() + 1;
    ASSERT_EQ(text.size(), 16 * line_bytes);
    // Pixel (3, 5) lies in cell 1 of line 1, second column, second row.
    EXPECT_EQ(text.substr(line_bytes + blank.size(), blank.size()), "\u2810");
    bootmon::Picture all_lit{};
    all_lit.fill(0xFF);
    std::string without_it = text;
    without_it.replace(line_bytes + blank.size(), blank.size(), blank);
    EXPECT_EQ(without_it, bootmon::picture_as_text(all_lit));
}

}  // namespace
