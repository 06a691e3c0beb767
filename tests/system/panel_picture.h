#pragma once
// Reads the text of the display picture as a person reads it: the glyphs of
// a font (the working font 0, data/screens/fonts/font0.txt, unless another
// is named) found where they stand in the frame's pixels. A label drawn
// inverse (an active softkey) reads like any other.

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "modules/board/lcd_frame.h"

namespace programs::testing {

class PanelPicture {
public:
    explicit PanelPicture(const modules::LcdFramePicture& frame, int font = 0)
        : frame_(frame), glyphs_(glyphs(font)), glyphRows_(glyphs_.front().rows.size()) {}

    bool ink(int x, int y) const {
        if (x < 0 || y < 0 || x >= modules::kLcdFrameWidth || y >= modules::kLcdFrameHeight) return false;
        const std::uint8_t byte = frame_[static_cast<std::size_t>(y) * modules::kLcdFrameBytesPerRow + x / 8];
        return ((byte >> (7 - x % 8)) & 1) != 0;
    }

    // The text of the row of glyphs whose cells start at row `top`, between
    // columns `left` and `right` (inclusive); `inverse` reads light marks on
    // dark. A mark no glyph explains reads as '?'.
    // A glyph that starts by `right` may end up to `reach` columns beyond it.
    std::string readRow(int left, int right, int top, bool inverse = false, int reach = 0) const {
        std::string text;
        int blank = 0;
        for (int x = left; x <= right;) {
            if (!columnInked(x, top, inverse)) {
                ++blank;
                ++x;
                continue;
            }
            if (!text.empty() && blank >= kSpaceGap) text += ' ';
            blank = 0;
            const auto [code, width] = glyphAt(x, right + reach, top, inverse);
            text += code;
            x += width;
        }
        return text;
    }

    // The label in softkey box `box` (0 to 5) of the bottom row; its last
    // glyph may lean a few columns over the box's right side (the number
    // entry's ESCAPE against its window's edge, five columns into SK6's).
    std::string softkeyLabel(int box) const {
        const int left = kBoxWidth * box + 1;
        const int right = kBoxWidth * box + kBoxWidth - 2;
        const int leanOver = std::min(4, modules::kLcdFrameWidth - 1 - right);
        const bool inverse = inkedShare(left, right, kSoftkeyRowTop + 1, modules::kLcdFrameHeight - 1) > 0.5;
        std::string best;
        for (int top = kSoftkeyRowTop; top <= modules::kLcdFrameHeight - glyphRows(); ++top) {
            const std::string read = readRow(left, right, top, inverse, leanOver);
            if (read.find('?') == std::string::npos && read.size() > best.size()) best = read;
        }
        return best;
    }
    std::array<std::string, 6> softkeyLabels() const {
        std::array<std::string, 6> labels;
        for (int box = 0; box < 6; ++box) labels[static_cast<std::size_t>(box)] = softkeyLabel(box);
        return labels;
    }

    // Whether `text` stands in the rectangle, at whichever row its glyphs
    // begin.
    bool shows(const std::string& text, int left, int right, int top, int bottom) const {
        for (int y = top; y + glyphRows() - 1 <= bottom; ++y) {
            if (readRow(left, right, y).find(text) != std::string::npos) return true;
        }
        return false;
    }

    // Every row of text in the rectangle, top to bottom (rows that read
    // as nothing but unexplained marks are left out).
    std::vector<std::string> readArea(int left, int right, int top, int bottom) const {
        std::vector<std::string> rows;
        for (int y = top; y + glyphRows() - 1 <= bottom; ++y) {
            const std::string read = readRow(left, right, y);
            if (std::count_if(read.begin(), read.end(), [](char c) { return c != '?' && c != ' '; }) >= 2) {
                rows.push_back(read);
                y += glyphRows() - 1;
            }
        }
        return rows;
    }

private:
    static constexpr int kSpaceGap = 3;  // glyphs stand one column apart; a space leaves six
    static constexpr int kBoxWidth = 40;
    static constexpr int kSoftkeyRowTop = 54;

    struct Glyph {
        char code;
        int width;
        std::vector<std::string> rows;
    };

    static const std::vector<Glyph>& glyphs(int font) {
        static std::map<int, std::vector<Glyph>> fonts;
        if (!fonts.contains(font)) fonts[font] = readFont(font);
        return fonts[font];
    }

    // The printable glyphs of the font, widest first, so that a glyph is not
    // read as a narrower one that it begins with.
    static std::vector<Glyph> readFont(int number) {
        std::ifstream in(std::string(RECEIVER_SOURCE_DIR) + "/data/screens/fonts/font" + std::to_string(number) + ".txt");
        std::vector<Glyph> font;
        std::size_t height = 0;
        std::string line;
        while (std::getline(in, line)) {
            if (line.starts_with("height ")) height = std::stoul(line.substr(7));
            if (!line.starts_with("glyph 0x")) continue;
            const int code = std::stoi(line.substr(8, 2), nullptr, 16);
            // Of the codes beyond ASCII the labels set the arrow to the
            // right (RX>MEM), which reads as '>', and the scans' marks of the
            // working font, which read as their codes.
            const bool arrow = line.ends_with(" \u2192");
            const bool scanMark = number == 0 && ((code >= 0xD2 && code <= 0xD5) || code == 0xD7);
            Glyph glyph{arrow ? '>' : static_cast<char>(code), 0, {}};
            while (std::getline(in, line) && !line.empty() && line.find_first_not_of("#.") == std::string::npos) {
                glyph.rows.push_back(line);
            }
            const bool inked = std::any_of(glyph.rows.begin(), glyph.rows.end(),
                                           [](const std::string& row) { return row.find('#') != std::string::npos; });
            if (code <= 0x20 || (code >= 0x7F && !arrow && !scanMark) || glyph.rows.size() != height || !inked) continue;
            glyph.width = static_cast<int>(glyph.rows[0].size());
            font.push_back(glyph);
        }
        std::stable_sort(font.begin(), font.end(), [](const Glyph& a, const Glyph& b) { return a.width > b.width; });
        return font;
    }

    bool at(int x, int y, bool inverse) const { return ink(x, y) != inverse; }
    bool columnInked(int x, int top, bool inverse) const {
        for (int y = top; y < top + glyphRows(); ++y) {
            if (at(x, y, inverse)) return true;
        }
        return false;
    }
    double inkedShare(int left, int right, int top, int bottom) const {
        int inked = 0;
        for (int y = top; y <= bottom; ++y) {
            for (int x = left; x <= right; ++x) inked += ink(x, y) ? 1 : 0;
        }
        return static_cast<double>(inked) / ((right - left + 1) * (bottom - top + 1));
    }
    // A glyph explains the cells at x when its every pixel is there and the
    // column after it is blank.
    std::pair<char, int> glyphAt(int x, int right, int top, bool inverse) const {
        for (const Glyph& glyph : glyphs_) {
            if (x + glyph.width - 1 > right || columnInked(x + glyph.width, top, inverse)) continue;
            bool same = true;
            for (int row = 0; row < glyphRows() && same; ++row) {
                for (int column = 0; column < glyph.width && same; ++column) {
                    same = (glyph.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] == '#') ==
                           at(x + column, top + row, inverse);
                }
            }
            if (same) return {glyph.code, glyph.width};
        }
        return {'?', 1};
    }

    int glyphRows() const { return static_cast<int>(glyphRows_); }

    modules::LcdFramePicture frame_;
    const std::vector<Glyph>& glyphs_;
    std::size_t glyphRows_;
};

}  // namespace programs::testing
