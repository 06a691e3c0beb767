/*
 * Writes pictures with a single dark pixel as PBM, PNG and Braille text, and checks both that the
 * pixel lands in the right place and that nothing else is dark. A picture holds one bit per pixel,
 * with 1 for lit, while the outputs differ in polarity and packing. The files go to a temporary
 * folder and are read back from there.
 */
#include "platform/bootmon/picture_output.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/temporary_folder.h"

namespace picture_output_test {

// Rows are stored one after another, with the leftmost pixel in the highest bit of a byte. For (9,
// 2) the byte is 2 * picture_row_bytes + 1 and the mask 0x80 >> 1 = 0x40, so that byte becomes
// 0xBF.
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
    // 240 pixels take 30 bytes a row, and 64 rows make 1920 bytes.
    ASSERT_EQ(contents.size(), header.size() + 1920);
    EXPECT_EQ(contents.substr(0, header.size()), header);
    // PBM uses 1 for black, the reverse of the picture, so the dark pixel at x = 1 is the only bit
    // set: 0x80 >> 1 = 0x40.
    EXPECT_EQ(static_cast<std::uint8_t>(contents[header.size()]), 0x40);
    EXPECT_EQ(contents.find_first_not_of('\0', header.size() + 1), std::string::npos);
}

TEST(PictureOutput, APngFileShowsLitPixelsWhiteAndDarkOnesBlack) {
    const test_support::TemporaryFolder folder("picture_output");
    const auto path = folder / "picture.png";
    bootmon::write_png_file(path, lit_picture_with_dark_pixel(9, 2));

    // libpng needs the structure zeroed and its version set before the read begins.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0) << image.message;
    ASSERT_EQ(image.width, 240u);
    ASSERT_EQ(image.height, 64u);
    // Set between the two read calls, the format makes libpng deliver one grey byte per pixel,
    // whatever form the file has.
    image.format = PNG_FORMAT_GRAY;
    std::vector<std::uint8_t> grey(240 * 64);
    ASSERT_NE(png_image_finish_read(&image, nullptr, grey.data(), 240, nullptr), 0) << image.message;
    std::vector<std::uint8_t> expected(240 * 64, 0xFF);
    expected[2 * 240 + 9] = 0x00;
    EXPECT_EQ(grey, expected);
}

TEST(PictureOutput, AFileThatCannotBeWrittenIsReported) {
    EXPECT_THROW(bootmon::write_png_file("/nonexistent-folder/picture.png", bootmon::Picture{}), std::runtime_error);
}

TEST(PictureOutput, TextShowsEachTwoByFourPixelsAsOneBrailleCell) {
    const std::string text = bootmon::picture_as_text(lit_picture_with_dark_pixel(3, 5));

    const std::string blank = "\u2800";
    // 240 / 2 gives 120 cells a line and 64 / 4 gives 16 lines. A Braille character takes 3 bytes
    // in UTF-8, so a line has 361 bytes with its line feed.
    const std::size_t line_bytes = 120 * blank.size() + 1;
    ASSERT_EQ(text.size(), 16 * line_bytes);
    // Pixel (3, 5) lies in cell 1 of line 1, second column, second row.
    EXPECT_EQ(text.substr(line_bytes + blank.size(), blank.size()), "\u2810");
    // Dark pixels are the raised dots, so a fully lit picture is all blank cells; blanking the one
    // cell must give exactly that text, which rules out stray dots elsewhere.
    bootmon::Picture all_lit{};
    all_lit.fill(0xFF);
    std::string without_it = text;
    without_it.replace(line_bytes + blank.size(), blank.size(), blank);
    EXPECT_EQ(without_it, bootmon::picture_as_text(all_lit));
}

}  // namespace picture_output_test
