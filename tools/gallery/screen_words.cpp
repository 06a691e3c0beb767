/*
 * Turns what fields and pictures drew into the words a person can read in full, and finds the bars
 * still at least partly in sight. A word's ink is first moved from its window to the display and
 * must then pass two tests: no pixel lies under a window stacked above, and no standing field of a
 * menu laid over its own meets it. The menus come from the caller's list while windows and field
 * states are asked live, so record, list and screen must belong to the same moment.
 */
#include "tools/gallery/screen_words.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "graphics/bars/bar.h"
#include "data/screens/views/screen_texts.h"

namespace gallery {
namespace {

using graphics::ScreenRect;

// How much of it the windows above leave in sight.
enum class Sight : std::uint8_t { none, part, whole };
// Compares pixel by pixel: of a 10 by 10 area on the display, 100 covered pixels give none, 1 to
// 99 give part and 0 give whole. An area without pixels on the display counts as whole, since the
// test for no cover comes first.
Sight sightOf(const ScreenRect& area, std::int16_t window) {
    Footprint footprint;
    cover(footprint, area);
    const Footprint covered = footprint & coveredFromAbove(window);
    if (covered.none()) return Sight::whole;
    return covered == footprint ? Sight::none : Sight::part;
}

// A field of a menu laid over `menu` stands over any of the ink.
bool underBox(const ScreenRect& ink, std::int16_t menu, const std::vector<MenuObjects>& up) {
    for (const MenuObjects& m : up) {
        if (!covers(m.menu, menu)) continue;
        for (const std::int16_t field : m.fields) {
            if (!isFieldStanding(field)) continue;
            const auto [window, rect] = fieldPlace(field);
            if (!graphics::intersection(onDisplay(window, rect), ink).isEmpty()) return true;
        }
    }
    return false;
}

bool isBlank(const std::string& characters) { return characters.find_first_not_of(' ') == std::string::npos; }

// Whether a person sees the whole of the word.
bool wholeInSight(const ScreenWord& word, std::int16_t window, const std::vector<MenuObjects>& up) {
    // Empty ink is turned away first, because its empty footprint would pass sightOf as whole.
    return !word.ink.isEmpty() && sightOf(word.ink, window) == Sight::whole && !underBox(word.ink, word.menu, up);
}

}  // namespace

std::vector<ScreenWord> screenWords(const DrawingRecord& record, const std::vector<MenuObjects>& up) {
    std::vector<ScreenWord> words;
    for (const auto& [field, texts] : record.fieldTexts()) {
        if (!isFieldStanding(field)) continue;
        const ScreenObject source{ObjectKind::field, field};
        const std::int16_t window = fieldPlace(field).first;
        std::vector<ScreenWord> own;
        bool whole = true;
        for (const FieldText& text : texts) {
            if (isBlank(text.characters)) continue;
            ScreenWord word{source, ownerOf(source, up), text.characters, onDisplay(window, text.ink), window};
            whole = whole && wholeInSight(word, window, up);
            own.push_back(std::move(word));
        }
        // A field that is seen in part is not read at all.
        if (whole) words.insert(words.end(), own.begin(), own.end());
    }
    for (const PictureDrawing& drawing : record.pictures()) {
        const std::int16_t menu = pictureOwner(drawing.picture, up);
        // A picture without a menu that is up is dropped, whereas a field's text is kept even when
        // ownerOf finds no menu.
        if (menu == kNoMenu || isBlank(drawing.characters)) continue;
        ScreenWord word{{ObjectKind::picture, drawing.picture}, menu, drawing.characters, onDisplay(drawing.window, drawing.ink),
                        drawing.window};
        if (wholeInSight(word, drawing.window, up)) words.push_back(std::move(word));
    }
    return words;
}

std::vector<StandingBar> standingBars() {
    std::vector<StandingBar> bars;
    for (std::int16_t bar = 0; bar < static_cast<std::int16_t>(graphics::kBars); ++bar) {
        const graphics::BarPlacement placement = graphics::bar_placement(bar);
        if (!placement.installed || placement.drawingContext == kernel::kNone) continue;
        const ScreenRect area = onDisplay(placement.window, placement.area);
        if (sightOf(area, placement.window) != Sight::none) bars.push_back({bar, area});
    }
    return bars;
}

// View codes drop out, a doubled percent sign shows one, a line break a
// blank; the ends' blanks are not seen.
std::string shownCharacters(std::int16_t text) {
    const std::string_view marked = romdata::kScreenTexts[static_cast<std::size_t>(text)];
    std::string characters;
    for (std::size_t i = 0; i < marked.size(); ++i) {
        // A percent sign at the very end starts no code and is kept as it stands.
        if (marked[i] != '%' || i + 1 == marked.size()) {
            characters += marked[i];
        } else if (marked[i + 1] == '[') {
            // Skips to the closing bracket, so "%[3]dB" gives "dB"; without a bracket the jump to
            // the last character ends the loop.
            i = std::min(marked.find(']', i), marked.size() - 1);
        } else {
            characters += marked[i + 1] == 'n' ? ' ' : marked[i + 1];
            ++i;
        }
    }
    const std::size_t first = characters.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return characters.substr(first, characters.find_last_not_of(' ') - first + 1);
}

bool hasLetter(const std::string& characters) {
    // isalpha is undefined for negative values other than EOF, which a plain char can hold, hence
    // the cast.
    return std::any_of(characters.begin(), characters.end(),
                       [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace gallery
