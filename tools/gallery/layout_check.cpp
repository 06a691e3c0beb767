#include "tools/gallery/layout_check.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <utility>

#include "data/screens/navigation/menu_definitions.h"
#include "data/screens/objects/field_definitions.h"
#include "graphics/bars/bar.h"
#include "screens/fields/field.h"
#include "tools/gallery/screen_reading.h"
#include "tools/gallery/standing_objects.h"

namespace gallery {
namespace {

using graphics::ScreenRect;


// Bars drawn across another on purpose: the squelch threshold's line and the
// dotted line of the panorama's squelch over their traces, the marker's line
// over the digital scan's trace.
constexpr std::array<std::pair<std::int16_t, std::int16_t>, 9> kCrossingBars{
    {{11, 13}, {11, 15}, {13, 15}, {12, 16}, {12, 18}, {16, 18}, {19, 21}, {19, 23}, {21, 23}}};

// Fields that stand over what they replace: MGC OFF, SQU OFF and TONE OFF
// on windows of their own over their threshold and key label, the
// knob-locked mark over the knob's mode, the antenna name's edit over the
// name it edits.
struct CoveringField {
    std::int16_t field;
    std::array<std::int16_t, 2> covered;
};
constexpr std::array<CoveringField, 5> kCoveringFields{
    {{32, {29, 410}}, {33, {30, 411}}, {34, {31, 412}}, {47, {28, 28}}, {194, {170, 170}}}};

// A softkey label whose highlight reaches the separator on its right draws
// that column dark, as the separator is (the digital scan's DIFF, whose text
// takes the label's 39 columns and one more): the two may share pixels of
// a separator as long as it stands whole on the display.
bool isLabelOfSoftkey(const ScreenObject& object) {
    return object.kind == ObjectKind::field && isSoftkeyLabel(object.number);
}

bool onWholeSeparators(const Footprint& shared) {
    const modules::LcdFramePicture display = modules::SnapshotLcdFrame().picture;
    for (std::size_t i = 0; i < shared.size(); ++i) {
        if (!shared.test(i)) continue;
        const int x = static_cast<int>(i % modules::kLcdFrameWidth);
        const int y = static_cast<int>(i / modules::kLcdFrameWidth);
        if (y < kSoftkeyRowTop || x == 0 || x % kSoftkeyLabelWidth != 0) return false;
        const std::uint8_t byte = display[static_cast<std::size_t>(y) * modules::kLcdFrameBytesPerRow + x / 8];
        if ((byte >> (7 - x % 8) & 1) == 0) return false;
    }
    return true;
}

bool meetsSeparator(const ScreenObject& a, const ScreenObject& b, const Footprint& shared) {
    const bool labelAndPicture = (isLabelOfSoftkey(a) && b.kind == ObjectKind::picture) ||
                                 (isLabelOfSoftkey(b) && a.kind == ObjectKind::picture);
    return labelAndPicture && onWholeSeparators(shared);
}

bool coversField(const ScreenObject& upper, const ScreenObject& lower) {
    if (upper.kind != ObjectKind::field || lower.kind != ObjectKind::field) return false;
    return std::any_of(kCoveringFields.begin(), kCoveringFields.end(), [&](const CoveringField& c) {
        return c.field == upper.number && std::find(c.covered.begin(), c.covered.end(), lower.number) != c.covered.end();
    });
}

bool crossByDesign(const ScreenObject& a, const ScreenObject& b) {
    if (coversField(a, b) || coversField(b, a)) return true;
    if (a.kind != ObjectKind::bar || b.kind != ObjectKind::bar) return false;
    return std::any_of(kCrossingBars.begin(), kCrossingBars.end(), [&](const auto& pair) {
        return (pair.first == a.number && pair.second == b.number) || (pair.first == b.number && pair.second == a.number);
    });
}

std::string describe(const ScreenRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

struct Standing {
    ScreenObject object;
    std::int16_t menu;
    Footprint footprint;
    // The pixels it sets (a text's ink, an inverse text's dark cells, a
    // bar, a picture), and the blank ones a text's cells write beyond its
    // field: a text output is not clipped to the field, so the blank rows
    // of a font taller than its field (the big level's two under its
    // digits) clear what stands there.
    Footprint marks{};
    Footprint spill{};
    std::int16_t window = -1;  // the window it draws into: what it clears lies there
};

bool drawsBackground(std::int16_t field) {
    const screens::FieldDefinition& d = screens::field_definitions()[static_cast<std::size_t>(field)];
    const std::uint16_t style = d.styles[screens::field_currentStyle(field)];
    constexpr std::uint8_t kNoBackground = 3;
    return ((romdata::kFieldStyleTable[style].layout >> 2) & 3) != kNoBackground;
}

// A box draws its words inside its window: what it writes elsewhere stands
// on the screen below it. (A blank may take the place of a page's label
// beside it, for the key it takes.)
bool outsideItsBox(std::int16_t menu, const ScreenRect& onTheDisplay) {
    if (menu == kNoMenu || !isBox(menu)) return false;
    const std::int16_t window = romdata::kMenuDefinitions[static_cast<std::size_t>(menu)].window;
    return window >= 0 && !graphics::liesInside(onTheDisplay, windowPlace(window));
}

void addFields(const DrawingRecord& record, const std::vector<MenuObjects>& up, std::vector<Standing>& standing,
               std::vector<std::string>& faults) {
    for (std::int16_t field = 1; field < static_cast<std::int16_t>(screens::kFields); ++field) {
        if (!isFieldStanding(field)) continue;
        const ScreenObject object{ObjectKind::field, field};
        const auto [window, rect] = fieldPlace(field);
        const ScreenRect windowRect = windowPlace(window);
        if (!graphics::liesInside(rect, {0, 0, windowRect.width, windowRect.height})) {
            faults.push_back(nameOf(object) + " at " + describe(rect) + " is cut by its window " + std::to_string(window));
        }
        Standing s{object, ownerOf(object, up), {}};
        s.window = window;
        const auto texts = record.fieldTexts().find(field);
        const bool writes = texts != record.fieldTexts().end() && !texts->second.empty();
        if (writes && outsideItsBox(s.menu, onDisplay(window, rect))) {
            faults.push_back(nameOf(object) + " of the box of menu " + std::to_string(s.menu) + " stands outside the box");
        }
        if (drawsBackground(field)) cover(s.footprint, onDisplay(window, rect));
        // What else it drew (its background, a mark, the edit cursor under
        // an edited text) belongs to it too, and stays inside it: a cursor
        // under the field's last row stands in the row below.
        const auto shapes = record.fieldShapes().find(field);
        if (shapes != record.fieldShapes().end()) {
            for (const ScreenRect& shape : shapes->second) {
                cover(s.footprint, onDisplay(window, shape));
                if (!graphics::liesInside(shape, rect)) {
                    faults.push_back(nameOf(object) + ": its drawing at " + describe(shape) + " leaves the field " +
                                     describe(rect));
                }
            }
        }
        if (writes) {
            // A text is cut where its ink leaves the field; the blank rows
            // of its cells may (the start-up screen's version line is a
            // row lower than the font's cells, the diagnostics grid's cells
            // hold the capitals only), and as the field's drawing stops at
            // its edges, they write no pixel there.
            for (const FieldText& text : texts->second) {
                cover(s.footprint, onDisplay(window, graphics::intersection(text.cells, rect)));
                cover(s.marks, onDisplay(window, isInverse(field) ? graphics::intersection(text.cells, rect) : text.ink));
                const ScreenRect cells = onDisplay(window, graphics::intersection(text.cells, {0, 0, windowRect.width, windowRect.height}));
                const ScreenRect own = onDisplay(window, rect);
                for (std::int16_t y = cells.y; y < cells.y + cells.height; ++y) {
                    if (y >= own.y && y < own.y + own.height) continue;
                    cover(s.spill, {cells.x, y, cells.width, 1});
                }
                if (!graphics::liesInside(text.ink, rect)) {
                    faults.push_back(nameOf(object) + ": its text at " + describe(text.ink) + " leaves the field " +
                                     describe(rect));
                }
            }
        }
        standing.push_back(std::move(s));
    }
}

// A bar's area is where it may draw, all of it: a marker drawn under a
// window standing over the bar's is as much at fault as one drawn over
// that window's objects.
void addBars(const std::vector<MenuObjects>& up, std::vector<Standing>& standing) {
    for (std::int16_t bar = 0; bar < static_cast<std::int16_t>(graphics::kBars); ++bar) {
        const graphics::BarPlacement placement = graphics::bar_placement(bar);
        if (!placement.installed || placement.drawingContext == kernel::kNone) continue;
        const ScreenObject object{ObjectKind::bar, bar};
        Standing s{object, ownerOf(object, up), {}};
        cover(s.footprint, onDisplay(placement.window, placement.area));
        cover(s.marks, onDisplay(placement.window, placement.area));
        s.window = placement.window;
        standing.push_back(std::move(s));
    }
}

// A picture's text owns the rows of its ink; the blank rows of its cells
// above and below them clear what stands there on its window, as a
// field's text beyond its field does (a caption in the body's first row
// writes its blank top row under the top strip, which hides it).
void addPictureText(Standing& s, const PictureDrawing& drawing) {
    const ScreenRect cells = onDisplay(drawing.window, drawing.area);
    const ScreenRect ink = onDisplay(drawing.window, drawing.ink);
    for (std::int16_t y = cells.y; y < cells.y + cells.height; ++y) {
        const bool inked = !drawing.ink.isEmpty() && y >= ink.y && y < ink.bottom();
        cover(inked ? s.footprint : s.spill, {cells.x, y, cells.width, 1});
    }
}

void addPictures(const DrawingRecord& record, const std::vector<MenuObjects>& up, std::vector<Standing>& standing) {
    std::map<std::int16_t, Standing> pictures;
    for (const PictureDrawing& drawing : record.pictures()) {
        const std::int16_t menu = pictureOwner(drawing.picture, up);
        if (menu == kNoMenu) continue;
        auto [entry, added] = pictures.try_emplace(drawing.picture, Standing{{ObjectKind::picture, drawing.picture}, menu, {}});
        if (drawing.characters.empty()) {
            cover(entry->second.footprint, onDisplay(drawing.window, drawing.area));
        } else {
            addPictureText(entry->second, drawing);
        }
        cover(entry->second.marks, onDisplay(drawing.window, drawing.characters.empty() ? drawing.area : drawing.ink));
        entry->second.window = drawing.window;
    }
    for (auto& [picture, s] : pictures) standing.push_back(std::move(s));
}

// Where the ink of a field's texts stands on the display, as one block.
std::optional<ScreenRect> inkOf(const std::vector<FieldText>& texts, std::int16_t window) {
    std::optional<ScreenRect> ink;
    for (const FieldText& text : texts) {
        if (text.ink.isEmpty()) continue;
        const ScreenRect on = onDisplay(window, text.ink);
        ink = ink ? unite(*ink, on) : on;
    }
    return ink;
}

// Where an inverse field's dark cells stand on the display, as one block.
std::optional<ScreenRect> darkCellsOf(const std::vector<FieldText>& texts, std::int16_t window, const ScreenRect& rect) {
    std::optional<ScreenRect> dark;
    for (const FieldText& text : texts) {
        const ScreenRect cells = graphics::intersection(text.cells, rect);
        if (cells.isEmpty()) continue;
        const ScreenRect on = onDisplay(window, cells);
        dark = dark ? unite(*dark, on) : on;
    }
    return dark;
}

// The edge of the box a text crosses: part of its ink under the box, part
// beside, above or below it.
std::string edgeCut(const ScreenRect& ink, const ScreenRect& box) {
    if (graphics::intersection(ink, box).isEmpty() || graphics::liesInside(ink, box)) return {};
    if (ink.x < box.x || ink.right() > box.right()) return "side";
    return ink.y < box.y ? "top edge" : "bottom edge";
}

// A box lies over part of the screen it opens on: the texts of that screen
// (a value with its unit, a caption) stand under it or beside it, above or
// below it, but none is cut by its edge ("KHZ" of "100.000 KHZ" beside the
// number entry reads as a word of its own, "GC" of "MGC" beside a choice
// list as another, and a row whose upper half stands over the box reads as
// no row at all), nor are an inverse text's dark cells (a row of them left
// beside the box reads as a stray line). The strips' texts count as much
// as the screen's, the words a list's own step brings (the AFC's
// indicator) as much as those that stood before it.

// A choice list opens over every screen from the strips' keys, on its
// window at the left of the display (columns 0 to 51, the demodulation's
// 40 to 81, down to the softkey row). The main screen keeps its words and
// the strips theirs whole beside the lists' sides; the pages above it
// start their rows beside the left column, under the lists, and a list's
// side stands across them (see words cut by a choice list).
constexpr std::array<std::int16_t, 4> kLaidOutForTheLists{4, 5, 6, 8};
bool isChoiceList(std::int16_t menu) { return menu >= 9 && menu <= 13; }
bool cutIsOfAPage(std::int16_t box, std::int16_t beneath) {
    return isChoiceList(box) &&
           std::find(kLaidOutForTheLists.begin(), kLaidOutForTheLists.end(), beneath) == kLaidOutForTheLists.end();
}

struct CutWord {
    std::int16_t box;
    std::int16_t beneath;  // the menu whose word it is
    std::string text;
};

std::vector<CutWord> cutWords(const DrawingRecord& record, const std::vector<MenuObjects>& up) {
    std::vector<CutWord> cuts;
    for (const MenuObjects& box : up) {
        const std::int16_t window = romdata::kMenuDefinitions[static_cast<std::size_t>(box.menu)].window;
        if (!isBox(box.menu) || window < 0) continue;
        const ScreenRect place = windowPlace(window);
        const std::string boxName = "the box of menu " + std::to_string(box.menu);
        for (const auto& [field, texts] : record.fieldTexts()) {
            const std::int16_t menu = ownerOf({ObjectKind::field, field}, up);
            if (!isFieldStanding(field) || !covers(box.menu, menu)) continue;
            const auto [onWindow, rect] = fieldPlace(field);
            std::string characters;
            for (const FieldText& text : texts) characters += (characters.empty() ? "" : " ") + text.characters;
            if (const std::optional<ScreenRect> ink = inkOf(texts, onWindow)) {
                if (const std::string edge = edgeCut(*ink, place); !edge.empty()) {
                    cuts.push_back({box.menu, menu,
                                    boxName + " cuts field " + std::to_string(field) + " \"" + characters + "\" at its " + edge});
                    continue;
                }
            }
            if (!isInverse(field)) continue;
            if (const std::optional<ScreenRect> dark = darkCellsOf(texts, onWindow, rect)) {
                if (const std::string edge = edgeCut(*dark, place); !edge.empty()) {
                    cuts.push_back({box.menu, menu,
                                    boxName + " cuts the inverse cells of field " + std::to_string(field) + " \"" +
                                        characters + "\" at its " + edge});
                }
            }
        }
        for (const PictureDrawing& drawing : record.pictures()) {
            const std::int16_t menu = pictureOwner(drawing.picture, up);
            if (drawing.characters.empty() || menu == kNoMenu || !covers(box.menu, menu)) continue;
            if (const std::string edge = edgeCut(onDisplay(drawing.window, drawing.ink), place); !edge.empty()) {
                cuts.push_back({box.menu, menu,
                                boxName + " cuts \"" + drawing.characters + "\" of picture " +
                                    std::to_string(drawing.picture) + " at its " + edge});
            }
        }
    }
    return cuts;
}

void addCutWords(const DrawingRecord& record, const std::vector<MenuObjects>& up, std::vector<std::string>& faults) {
    for (CutWord& cut : cutWords(record, up)) {
        if (!cutIsOfAPage(cut.box, cut.beneath)) faults.push_back(std::move(cut.text));
    }
}

std::string firstShared(const Footprint& shared) {
    for (std::size_t i = 0; i < shared.size(); ++i) {
        if (shared.test(i)) return std::to_string(i % modules::kLcdFrameWidth) + "," + std::to_string(i / modules::kLcdFrameWidth);
    }
    return {};
}

}  // namespace

std::vector<std::string> layoutFaults(const DrawingRecord& record) {
    std::vector<std::string> faults;
    const std::vector<MenuObjects> up = menusUp();
    std::vector<Standing> standing;
    addFields(record, up, standing, faults);
    addBars(up, standing);
    addPictures(record, up, standing);
    addCutWords(record, up, faults);
    for (std::size_t i = 0; i < standing.size(); ++i) {
        for (std::size_t j = i + 1; j < standing.size(); ++j) {
            const Standing& a = standing[i];
            const Standing& b = standing[j];
            if (covers(a.menu, b.menu) || covers(b.menu, a.menu) || crossByDesign(a.object, b.object)) continue;
            for (const auto& [clearing, cleared] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
                if (clearing->window != cleared->window) continue;
                const Footprint wiped = clearing->spill & cleared->marks;
                if (wiped.none()) continue;
                faults.push_back("the text of " + nameOf(clearing->object) + " (menu " + std::to_string(clearing->menu) +
                                 ") clears " + std::to_string(wiped.count()) + " pixels of " + nameOf(cleared->object) +
                                 " (menu " + std::to_string(cleared->menu) + ") beyond its field from " + firstShared(wiped));
            }
            const Footprint shared = a.footprint & b.footprint;
            if (shared.none() || meetsSeparator(a.object, b.object, shared)) continue;
            faults.push_back(nameOf(a.object) + " (menu " + std::to_string(a.menu) + ") and " + nameOf(b.object) +
                             " (menu " + std::to_string(b.menu) + ") share " + std::to_string(shared.count()) +
                             " pixels from " + firstShared(shared));
        }
    }
    return faults;
}

std::vector<std::string> wordsCutByAChoiceList(const DrawingRecord& record) {
    std::vector<std::string> words;
    for (CutWord& cut : cutWords(record, menusUp())) {
        if (cutIsOfAPage(cut.box, cut.beneath)) words.push_back(std::move(cut.text));
    }
    return words;
}

}  // namespace gallery
