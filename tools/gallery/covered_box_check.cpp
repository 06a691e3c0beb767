#include "tools/gallery/covered_box_check.h"

#include "data/screens/navigation/menu_definitions.h"
#include "tools/gallery/standing_objects.h"

namespace gallery {
namespace {

using graphics::ScreenRect;

bool meets(const Footprint& covered, const ScreenRect& ink) {
    Footprint inked;
    cover(inked, ink);
    return (covered & inked).any();
}

std::string coveredWord(std::int16_t box, const std::string& characters, const std::string& source) {
    return "the word \"" + characters + "\" of " + source + " of the box of menu " + std::to_string(box) +
           " lies under a window above the box";
}

}  // namespace

std::vector<std::string> coveredBoxFaults(const DrawingRecord& record) {
    std::vector<std::string> faults;
    const std::vector<MenuObjects> up = menusUp();
    for (const MenuObjects& box : up) {
        const std::int16_t window = romdata::kMenuDefinitions[static_cast<std::size_t>(box.menu)].window;
        if (!isBox(box.menu) || !takesTheKeys(box.menu) || window < 0) continue;
        const Footprint covered = coveredFromAbove(window);
        if (covered.none()) continue;
        for (const std::int16_t field : box.fields) {
            const auto texts = record.fieldTexts().find(field);
            if (isSoftkeyLabel(field) || !isFieldStanding(field) || texts == record.fieldTexts().end()) continue;
            const std::int16_t onWindow = fieldPlace(field).first;
            for (const FieldText& text : texts->second) {
                if (text.ink.isEmpty() || !meets(covered, onDisplay(onWindow, text.ink))) continue;
                faults.push_back(coveredWord(box.menu, text.characters, "field " + std::to_string(field)));
            }
        }
        for (const PictureDrawing& drawing : record.pictures()) {
            if (drawing.characters.empty() || pictureOwner(drawing.picture, up) != box.menu) continue;
            if (!meets(covered, onDisplay(drawing.window, drawing.ink))) continue;
            faults.push_back(coveredWord(box.menu, drawing.characters, "picture " + std::to_string(drawing.picture)));
        }
    }
    return faults;
}

}  // namespace gallery
