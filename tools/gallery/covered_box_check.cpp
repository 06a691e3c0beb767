/*
 * Tests the ink of each word a box has drawn against two areas of the display: what the windows
 * above the box cover, and the two notice lines. The menus and standing fields are read live while
 * the words come from the record, so the record must have been taken of the screen that is still
 * up. A word of a field or a picture is moved from its window to display coordinates first, and
 * each fault adds one line to the result.
 */
#include "tools/gallery/covered_box_check.h"

#include <array>

#include "data/screens/navigation/menu_definitions.h"
#include "data/screens/objects/window_definitions.h"
#include "tools/gallery/standing_objects.h"

namespace gallery {
namespace {

using graphics::ScreenRect;

// The lines at the foot of the display where the user errors and the
// receiver's status messages come, above every box.
constexpr std::array<std::int16_t, 2> kNoticeLines{27, 29};

// The places come from the window definitions, so the lines count whether or not a notice is
// showing.
Footprint noticeLines() {
    Footprint lines;
    for (const std::int16_t window : kNoticeLines) {
        const auto& place = romdata::WindowDefinitions[static_cast<std::size_t>(window)].defaultRect;
        cover(lines, {place.x, place.y, place.width, place.height});
    }
    return lines;
}

bool meets(const Footprint& covered, const ScreenRect& ink) {
    Footprint inked;
    cover(inked, ink);
    return (covered & inked).any();
}

struct BoxCover {
    std::int16_t menu;
    Footprint above;    // the windows shown above the box
    Footprint notices;  // where a notice comes
};

// Only the word's top edge decides whether it belongs to the softkey row: one that starts above
// the row and reaches down into it is still tested. A word under both areas is reported once, for
// the window.
void checkWord(const BoxCover& box, const ScreenRect& ink, const std::string& characters, const std::string& source,
               std::vector<std::string>& faults) {
    if (ink.isEmpty() || ink.y >= kSoftkeyRowTop) return;
    const std::string word = "the word \"" + characters + "\" of " + source + " of the box of menu " + std::to_string(box.menu);
    if (meets(box.above, ink)) {
        faults.push_back(word + " lies under a window above the box");
    } else if (meets(box.notices, ink)) {
        faults.push_back(word + " reaches into the line where a notice comes over it");
    }
}

}  // namespace

std::vector<std::string> coveredBoxFaults(const DrawingRecord& record) {
    std::vector<std::string> faults;
    const std::vector<MenuObjects> up = menusUp();
    const Footprint notices = noticeLines();
    for (const MenuObjects& menu : up) {
        const std::int16_t window = romdata::kMenuDefinitions[static_cast<std::size_t>(menu.menu)].window;
        if (!isBox(menu.menu) || !takesTheKeys(menu.menu) || window < 0) continue;
        const BoxCover box{menu.menu, coveredFromAbove(window), notices};
        for (const std::int16_t field : menu.fields) {
            const auto texts = record.fieldTexts().find(field);
            // A field may have drawn and stand no longer, or stand without having drawn any ink:
            // both are passed over.
            if (!isFieldStanding(field) || texts == record.fieldTexts().end()) continue;
            const std::int16_t onWindow = fieldPlace(field).first;
            for (const FieldText& text : texts->second) {
                checkWord(box, onDisplay(onWindow, text.ink), text.characters, "field " + std::to_string(field), faults);
            }
        }
        for (const PictureDrawing& drawing : record.pictures()) {
            if (drawing.characters.empty() || pictureOwner(drawing.picture, up) != menu.menu) continue;
            checkWord(box, onDisplay(drawing.window, drawing.ink), drawing.characters,
                      "picture " + std::to_string(drawing.picture), faults);
        }
    }
    return faults;
}

}  // namespace gallery
