#pragma once
// The screen as a person sees it: the words that stand on the display, each
// with the place of its ink, what drew it (a field or a menu's picture) and
// the menu it belongs to. A word is a run of characters a field or a
// picture drew in one go; what lies under a window above it, or under a box
// its menu opens below, is not seen.
//
// Runs in a process of the firmware, where the screens live.

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/screen_rect.h"
#include "tools/gallery/drawing_record.h"
#include "tools/gallery/standing_objects.h"

namespace gallery {

struct ScreenWord {
    ScreenObject source;  // a field or a picture
    std::int16_t menu;
    std::string characters;
    graphics::ScreenRect ink;  // on the display
    std::int16_t window;       // that it was drawn on
};

// The words as they stand, the fields' texts as the record's last redraw
// of the standing fields drew them.
std::vector<ScreenWord> screenWords(const DrawingRecord& record, const std::vector<MenuObjects>& up);

// Where bars stand on the display, by bar, of those that are up and seen.
struct StandingBar {
    std::int16_t bar;
    graphics::ScreenRect area;
};
std::vector<StandingBar> standingBars();

// The characters a screen text shows, without its codes.
std::string shownCharacters(std::int16_t text);

// Whether a word of these characters holds a letter (a caption or a unit
// does; a mark or a scale's number does not).
bool hasLetter(const std::string& characters);

}  // namespace gallery
