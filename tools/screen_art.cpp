// Turns the character art of the nine front-panel fonts and the 20 images
// (data/screens/fonts/fontN.txt, data/screens/images/images.txt) into the
// firmware's ROM tables at build time, and refuses art that breaks a
// font's metrics: a glyph of the wrong height, one wider than its cell, a
// band sum or a glyph count that does not add up, an image of another size
// than it claims.
//
//   screen_art FONT_FOLDER IMAGE_FILE OUTPUT.cpp

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kFonts = 9;
constexpr int kImages = 20;

struct Art {
    std::string label;
    std::vector<std::string> rows;  // empty: no glyph of its own
};

struct FontArt {
    std::map<std::string, int> fields;
    std::vector<Art> glyphs;  // codes first..last, then cursor, replacement, fill
};

[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw std::runtime_error(where + ": " + what);
}

bool isComment(const std::string& line) { return line.rfind("# ", 0) == 0 || line == "#!"; }

bool isArtRow(const std::string& line) {
    return !line.empty() && line.find_first_not_of("#.-") == std::string::npos;
}

std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path);
    if (!in) fail(path, "cannot be read");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Reads "key value..." lines and the art blocks that follow their
// introducing line ("glyph ..." or "image ...").
FontArt readFont(const std::string& path) {
    FontArt font;
    Art* open = nullptr;
    for (const std::string& line : readLines(path)) {
        if (line.empty() || isComment(line)) {
            open = nullptr;
            continue;
        }
        if (open != nullptr && isArtRow(line)) {
            open->rows.push_back(line == std::string(line.size(), '-') ? std::string() : line);
            continue;
        }
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "glyph") {
            std::string name, rest;
            words >> name;
            std::getline(words, rest);
            font.glyphs.push_back({name, {}});
            const bool none = rest.size() >= 4 && rest.compare(rest.size() - 4, 4, "none") == 0;
            open = none ? nullptr : &font.glyphs.back();
            continue;
        }
        int value = 0;
        if (!(words >> value)) fail(path, "bad line '" + line + "'");
        font.fields[key] = value;
        if (key == "bands") {
            int middle = 0, lower = 0;
            words >> middle >> lower;
            font.fields["top"] = value;
            font.fields["middle"] = middle;
            font.fields["lower"] = lower;
        }
    }
    return font;
}

int field(const FontArt& font, const std::string& path, const std::string& key) {
    const auto found = font.fields.find(key);
    if (found == font.fields.end()) fail(path, "no '" + key + "'");
    return found->second;
}

void appendBe16(std::vector<std::uint8_t>& bytes, int value) {
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    bytes.push_back(static_cast<std::uint8_t>(value));
}

// Packs one row of art into `bytes` whole bytes, the leftmost pixel in bit 7.
void appendRow(std::vector<std::uint8_t>& out, const std::string& row, int bytes) {
    for (int b = 0; b < bytes; ++b) {
        std::uint8_t byte = 0;
        for (int bit = 0; bit < 8; ++bit) {
            const std::size_t x = static_cast<std::size_t>(b * 8 + bit);
            if (x < row.size() && row[x] == '#') byte = static_cast<std::uint8_t>(byte | (0x80 >> bit));
        }
        out.push_back(byte);
    }
}

struct FontTables {
    int kind;
    std::vector<std::uint8_t> header;
    std::vector<std::uint8_t> index;
    std::vector<std::uint8_t> bitmaps;
};

FontTables buildFont(const std::string& path, int number) {
    const FontArt art = readFont(path);
    auto get = [&](const char* key) { return field(art, path, key); };
    const int kind = get("kind"), height = get("height"), ascent = get("ascent"), descent = get("descent");
    const int top = get("top"), middle = get("middle"), lower = get("lower");
    const int nominal = get("nominal"), maximum = get("maximum"), spacing = get("spacing"), style = get("style");
    const int first = get("first"), last = get("last");
    if (get("font") != number) fail(path, "holds another font's number");
    if (kind != 0 && kind != 1) fail(path, "kind must be 0 or 1");
    if (height != ascent + descent || top + middle + lower != ascent) fail(path, "bands do not add up");
    if (maximum < nominal + spacing) fail(path, "maximum width below nominal width + spacing");
    if (style == 0 || last < first || last > 255) fail(path, "bad style or code range");
    const int glyphCount = last - first + 4;
    if (static_cast<int>(art.glyphs.size()) != glyphCount) {
        fail(path, std::to_string(art.glyphs.size()) + " glyphs for " + std::to_string(glyphCount));
    }
    const std::array<std::pair<int, int>, 4> bands{{{0, top}, {top, middle}, {top + middle, lower}, {ascent, descent}}};
    FontTables tables{kind, {}, {}, {}};
    for (std::size_t g = 0; g < art.glyphs.size(); ++g) {
        const Art& glyph = art.glyphs[g];
        const std::string where = path + " glyph " + glyph.label;
        const bool isFill = g + 1 == art.glyphs.size();
        if (glyph.rows.empty()) {  // no glyph of its own
            if (g + 3 >= art.glyphs.size()) fail(where, "a special glyph must be drawn");
            tables.index.insert(tables.index.end(), {0, 0, 0, 0});
            continue;
        }
        if (static_cast<int>(glyph.rows.size()) != height) fail(where, "must have the font's height in rows");
        const std::size_t width = glyph.rows.front().size();
        for (const std::string& row : glyph.rows) {
            if (row.size() != width) fail(where, "rows of different widths");
        }
        if (static_cast<int>(width) + spacing > maximum) fail(where, "wider than the font's cell");
        int flags = 0;
        for (std::size_t band = 0; band < bands.size(); ++band) {
            for (int row = bands[band].first; row < bands[band].first + bands[band].second; ++row) {
                if (glyph.rows[static_cast<std::size_t>(row)].find('#') != std::string::npos) {
                    flags |= 8 >> band;
                }
            }
        }
        if (kind == 0 && isFill) flags = 0x0F;  // the blank cell that missing bands come from
        const std::size_t offset = tables.bitmaps.size();
        if (offset > 0xFFFF) fail(where, "bitmap block beyond 64 KiB");
        appendBe16(tables.index, static_cast<int>(offset));
        tables.index.push_back(static_cast<std::uint8_t>(width));
        tables.index.push_back(static_cast<std::uint8_t>(flags));
        if (kind == 1) {
            const int bytes = (static_cast<int>(width) + spacing + 7) / 8;
            for (const std::string& row : glyph.rows) appendRow(tables.bitmaps, row, bytes);
            continue;
        }
        const int bytes = isFill ? (maximum + 7) / 8 : std::max(1, static_cast<int>(width + 7) / 8);
        for (std::size_t band = 0; band < bands.size(); ++band) {
            if ((flags & (8 >> band)) == 0) continue;
            for (int row = bands[band].first; row < bands[band].first + bands[band].second; ++row) {
                appendRow(tables.bitmaps, glyph.rows[static_cast<std::size_t>(row)], bytes);
            }
        }
    }
    appendBe16(tables.header, static_cast<int>(tables.bitmaps.size()));
    appendBe16(tables.header, glyphCount);
    for (const int value : {height, ascent, descent, top, middle, lower, get("linegap"), nominal, maximum, spacing,
                            get("underline"), 0, style, 0xFF, first, last}) {
        tables.header.push_back(static_cast<std::uint8_t>(value));
    }
    return tables;
}

struct ImageArt {
    int width = 0;
    int height = 0;
    std::vector<std::string> rows;
};

std::vector<ImageArt> readImages(const std::string& path) {
    std::vector<ImageArt> images;
    for (const std::string& line : readLines(path)) {
        if (line.empty() || isComment(line)) continue;
        if (isArtRow(line)) {
            if (images.empty()) fail(path, "art before the first image");
            images.back().rows.push_back(line);
            continue;
        }
        std::istringstream words(line);
        std::string image, w, h;
        int number = 0;
        ImageArt art;
        if (!(words >> image >> number >> w >> art.width >> h >> art.height) || image != "image" || w != "width" ||
            h != "height" || number != static_cast<int>(images.size())) {
            fail(path, "bad line '" + line + "'");
        }
        images.push_back(art);
    }
    if (images.size() != kImages) fail(path, "must hold 20 images");
    for (std::size_t i = 0; i < images.size(); ++i) {
        const ImageArt& art = images[i];
        const std::string where = path + " image " + std::to_string(i);
        if (static_cast<int>(art.rows.size()) != art.height) fail(where, "has another height than it claims");
        for (const std::string& row : art.rows) {
            if (static_cast<int>(row.size()) != art.width) fail(where, "has another width than it claims");
        }
    }
    return images;
}

void writeBytes(std::ostream& out, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    out << "constexpr std::uint8_t " << name << "[] = {";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out << (i % 16 == 0 ? "\n    " : " ") << static_cast<int>(bytes[i]) << ",";
    }
    out << "\n};\n";
}

void writeTables(std::ostream& out, const std::vector<FontTables>& fonts, const std::vector<ImageArt>& images) {
    out << "// Made by tools/screen_art from data/screens/fonts and data/screens/images; do not edit.\n"
        << "#include \"data/screens/builtin_art.h\"\n\nnamespace romdata {\nnamespace {\n\n";
    for (std::size_t f = 0; f < fonts.size(); ++f) {
        const std::string n = std::to_string(f);
        writeBytes(out, "kFont" + n + "Header", fonts[f].header);
        writeBytes(out, "kFont" + n + "Index", fonts[f].index);
        writeBytes(out, "kFont" + n + "Bitmaps", fonts[f].bitmaps);
    }
    for (std::size_t i = 0; i < images.size(); ++i) {
        std::vector<std::uint8_t> data;
        for (const std::string& row : images[i].rows) appendRow(data, row, (images[i].width + 7) / 8);
        writeBytes(out, "kImage" + std::to_string(i), data);
    }
    out << "\n}  // namespace\n\nconst std::array<BuiltInFont, kBuiltInFonts> kFontTable{{\n";
    for (std::size_t f = 0; f < fonts.size(); ++f) {
        const std::string n = std::to_string(f);
        out << "    {" << fonts[f].kind << ", kFont" << n << "Header, kFont" << n << "Index, kFont" << n
            << "Bitmaps},\n";
    }
    out << "}};\n\nconst std::array<BuiltInImage, kBuiltInImages> kImageTable{{\n";
    for (std::size_t i = 0; i < images.size(); ++i) {
        out << "    {" << images[i].width << ", " << images[i].height << ", kImage" << i << ", sizeof kImage" << i
            << "},\n";
    }
    out << "}};\n\n}  // namespace romdata\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: screen_art FONT_FOLDER IMAGE_FILE OUTPUT.cpp\n";
        return 2;
    }
    try {
        std::vector<FontTables> fonts;
        for (int f = 0; f < kFonts; ++f) {
            fonts.push_back(buildFont(std::string(argv[1]) + "/font" + std::to_string(f) + ".txt", f));
        }
        const std::vector<ImageArt> images = readImages(argv[2]);
        std::ostringstream text;
        writeTables(text, fonts, images);
        std::ofstream out(argv[3]);
        out << text.str();
        if (!out) fail(argv[3], "cannot be written");
    } catch (const std::exception& failure) {
        std::cerr << "screen_art: " << failure.what() << "\n";
        return 1;
    }
    return 0;
}
