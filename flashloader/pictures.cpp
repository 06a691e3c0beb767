/*
 * Draws the two status pictures, a logo beside two lines of text, entirely during compilation.
 * draw_picture starts from a lit background, and the logo and text routines clear single bits in
 * it through ink(). Since the results are constexpr, a letter without a glyph or a pixel outside
 * the picture stops the build and never shows up at run time. The accessors merely hand out
 * references to the finished constants.
 */
#include "flashloader/pictures.h"

#include <array>
#include <string_view>

namespace flashloader {

namespace {

// Lowercase letters in 9 rows: ascenders from row 0, the x-height from
// row 2, the baseline at row 6, descenders down to row 8. A glyph is as
// wide as its rows; '#' is ink.
struct Glyph {
    char letter;
    // draw_text takes the width from row 0 and indexes every row up to it, so all rows of one
    // glyph must be equally long.
    std::array<std::string_view, 9> rows;
};

// clang-format off
constexpr Glyph font[] = {
    {' ', {"...", "...", "...", "...", "...", "...", "...", "...", "..."}},
    {'.', {".", ".", ".", ".", ".", ".", "#", ".", "."}},
    {'a', {"....", "....", ".##.", "...#", ".###", "#..#", ".###", "....", "...."}},
    {'d', {"...#", "...#", ".###", "#..#", "#..#", "#..#", ".###", "....", "...."}},
    {'e', {"....", "....", ".##.", "#..#", "####", "#...", ".###", "....", "...."}},
    {'f', {".##", "#..", "###", "#..", "#..", "#..", "#..", "...", "..."}},
    {'g', {"....", "....", ".###", "#..#", "#..#", "#..#", ".###", "...#", "###."}},
    {'h', {"#...", "#...", "###.", "#..#", "#..#", "#..#", "#..#", "....", "...."}},
    {'i', {"#", ".", "#", "#", "#", "#", "#", ".", "."}},
    {'l', {"#.", "#.", "#.", "#.", "#.", "#.", ".#", "..", ".."}},
    {'m', {".....", ".....", "####.", "#.#.#", "#.#.#", "#.#.#", "#.#.#", ".....", "....."}},
    {'n', {"....", "....", "###.", "#..#", "#..#", "#..#", "#..#", "....", "...."}},
    {'o', {"....", "....", ".##.", "#..#", "#..#", "#..#", ".##.", "....", "...."}},
    {'p', {"....", "....", "###.", "#..#", "#..#", "#..#", "###.", "#...", "#..."}},
    {'r', {"....", "....", "#.##", "##..", "#...", "#...", "#...", "....", "...."}},
    {'s', {"....", "....", ".###", "#...", ".##.", "...#", "###.", "....", "...."}},
    {'t', {".#.", ".#.", "###", ".#.", ".#.", ".#.", "..#", "...", "..."}},
    {'u', {"....", "....", "#..#", "#..#", "#..#", "#..#", ".###", "....", "...."}},
    {'y', {"....", "....", "#..#", "#..#", "#..#", "#..#", ".###", "...#", "###."}},
};
// clang-format on

constexpr int text_scale = 2;
// The logo loop ends at column 67, so text starting here keeps clear of it.
constexpr int text_left = 76;
constexpr int first_line_top = 8;
// Nine glyph rows at double scale take 18 pixel rows: the first line covers rows 8 to 25 and the
// second 36 to 53.
constexpr int second_line_top = 36;

constexpr const Glyph& glyph_for(char letter) {
    for (const Glyph& glyph : font) {
        if (glyph.letter == letter) {
            return glyph;
        }
    }
    // Reached during constant evaluation, this throw is a compile error; new wording may need new
    // glyphs in the table first.
    throw "letter missing from the font";
}

// Ink is a cleared bit on a lit background.
constexpr void ink(bootmon::Picture& picture, int x, int y) {
    if (x < 0 || x >= bootmon::picture_width || y < 0 || y >= bootmon::picture_height) {
        throw "drawing outside the picture";
    }
    const std::size_t index =
        static_cast<std::size_t>(y) * bootmon::picture_row_bytes + static_cast<std::size_t>(x / 8);
    // The highest bit of a byte is its leftmost pixel. For x = 10 the byte is the row's second one
    // and the mask 0x80 >> 2 = 0x20. Clearing a bit twice does no harm, so shapes may overlap.
    picture[index] = static_cast<std::uint8_t>(picture[index] & ~(0x80 >> (x % 8)));
}

constexpr void draw_text(bootmon::Picture& picture, std::string_view text, int top) {
    int left = text_left;
    for (const char letter : text) {
        const Glyph& glyph = glyph_for(letter);
        const int width = static_cast<int>(glyph.rows[0].size());
        for (int row = 0; row < static_cast<int>(glyph.rows.size()); ++row) {
            for (int column = 0; column < width; ++column) {
                if (glyph.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] != '#') {
                    continue;
                }
                // Each '#' becomes a square of 2 by 2 pixels.
                for (int dy = 0; dy < text_scale; ++dy) {
                    for (int dx = 0; dx < text_scale; ++dx) {
                        ink(picture, left + (column * text_scale) + dx, top + (row * text_scale) + dy);
                    }
                }
            }
        }
        // One blank column, scaled as well, separates the letters: a glyph 4 columns wide moves
        // the pen by 10 pixels. "flash memory..." takes 128 pixels this way, so longer text has to
        // be checked against the picture's width.
        left += (width + 1) * text_scale;
    }
}

// The logo: a ring around three rising level bars on a base line.
constexpr void draw_logo(bootmon::Picture& picture) {
    constexpr int centre_x = 34;
    constexpr int centre_y = 32;
    for (int y = 0; y < bootmon::picture_height; ++y) {
        for (int x = 0; x < 68; ++x) {
            const int distance = (x - centre_x) * (x - centre_x) + (y - centre_y) * (y - centre_y);
            // Squared distances avoid a square root: the ring covers radii 24 to 27, which is
            // columns 7 to 61 and rows 5 to 59.
            const bool ring = distance >= 24 * 24 && distance <= 27 * 27;
            const bool base_line = y >= 46 && y <= 47 && x >= 17 && x <= 51;
            // The bars are 6 pixels wide and start at rows 36, 28 and 20, each 8 higher than the
            // one before. All end at row 44, leaving row 45 blank above the base line.
            const bool bar = y <= 44 && ((x >= 20 && x <= 25 && y >= 36) ||
                                         (x >= 31 && x <= 36 && y >= 28) ||
                                         (x >= 42 && x <= 47 && y >= 20));
            if (ring || base_line || bar) {
                ink(picture, x, y);
            }
        }
    }
}

constexpr bootmon::Picture draw_picture(std::string_view first_line) {
    bootmon::Picture picture{};
    // A set bit is lit and ink() can only clear bits, so the fill must come before any drawing;
    // the zeroed picture would be all ink.
    picture.fill(0xFF);
    draw_logo(picture);
    draw_text(picture, first_line, first_line_top);
    draw_text(picture, "flash memory...", second_line_top);
    return picture;
}

constexpr bootmon::Picture updating = draw_picture("updating");
constexpr bootmon::Picture erasing = draw_picture("erasing");

}  // namespace

// The reference stays valid for the whole run, as the picture is a constant with static storage.
const bootmon::Picture& updating_picture() { return updating; }
const bootmon::Picture& erasing_picture() { return erasing; }

}  // namespace flashloader
