/*
 * Turns a packed one-bit-per-pixel picture into a PBM file, a PNG file or braille text. The PBM
 * writer inverts the packed bytes as they stand, while the PNG and text forms read single pixels
 * through one bit lookup. Both file writers report failure by throwing an error that names the
 * path.
 */
#include "platform/bootmon/picture_output.h"

#include <png.h>

#include <array>
#include <fstream>
#include <stdexcept>

namespace bootmon {

namespace {

bool lit(const Picture& picture, int x, int y) {
    // Pixel x = 10, y = 2 is in byte 2 * 30 + 1 = 61, at bit 7 - 2 = 5. Coordinates are not
    // checked, so callers stay within the picture.
    const std::size_t index = static_cast<std::size_t>(y) * picture_row_bytes + static_cast<std::size_t>(x / 8);
    return (picture[index] >> (7 - x % 8) & 1) != 0;
}

// Braille dot numbers by position in the 2 x 4 cell, column by column.
constexpr unsigned braille_dots[2][4] = {{0x01, 0x02, 0x04, 0x40}, {0x08, 0x10, 0x20, 0x80}};

// Writes the three-byte form alone, which is right for codes 0x0800 to 0xFFFF: 0x2801 becomes E2
// A0 81.
void append_utf8(std::string& text, unsigned code) {
    text += static_cast<char>(0xE0 | (code >> 12));
    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
}

}  // namespace

void write_pbm_file(const std::filesystem::path& path, const Picture& picture) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << "P4\n" << picture_width << ' ' << picture_height << '\n';
    // PBM marks black pixels with 1.
    for (const std::uint8_t byte : picture) {
        file.put(static_cast<char>(~byte));
    }
    // A failed open or an earlier failed write leaves the stream in a failed state, so this one
    // test catches those too.
    if (!file.flush()) {
        throw std::runtime_error(path.string() + ": cannot write the picture");
    }
}

void write_png_file(const std::filesystem::path& path, const Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = picture_width;
    image.height = picture_height;
    image.format = PNG_FORMAT_GRAY;
    // The simplified interface takes a byte per pixel.
    std::array<std::uint8_t, picture_width * picture_height> grey{};
    for (int y = 0; y < picture_height; ++y) {
        for (int x = 0; x < picture_width; ++x) {
            grey[static_cast<std::size_t>(y * picture_width + x)] = lit(picture, x, y) ? 0xFF : 0x00;
        }
    }
    // The result is kept first so that the image is freed on both paths before the throw.
    const bool written = png_image_write_to_file(&image, path.c_str(), 0, grey.data(), picture_width, nullptr) != 0;
    png_image_free(&image);
    if (!written) throw std::runtime_error(path.string() + ": cannot write the picture");
}

std::string picture_as_text(const Picture& picture) {
    std::string text;
    for (int top = 0; top < picture_height; top += 4) {
        for (int left = 0; left < picture_width; left += 2) {
            unsigned dots = 0;
            for (int column = 0; column < 2; ++column) {
                for (int row = 0; row < 4; ++row) {
                    // An all-dark cell gives 0x28FF and an all-lit one the blank 0x2800. Cells
                    // never cross an edge, since 240 and 64 divide by 2 and 4.
                    if (!lit(picture, left + column, top + row)) {
                        dots |= braille_dots[column][row];
                    }
                }
            }
            append_utf8(text, 0x2800 + dots);
        }
        text += '\n';
    }
    return text;
}

}  // namespace bootmon
