/*
 * Sorts what the drawing observer reports by its context: a context from 0 up is a picture, a
 * negative one is traced to a bar's mark or else to a field, and a drawing that fits neither is
 * dropped. Pictures and bar marks gather from construction on, while redrawStandingFields empties
 * the two field maps and lets the redraw fill them again through note.
 */
#include "tools/gallery/drawing_record.h"

#include <algorithm>
#include <array>
#include <optional>

#include "data/screens/objects/bar_definitions.h"
#include "graphics/bars/bar.h"
#include "graphics/draw/graphic_context.h"
#include "graphics/draw/graphic_info.h"
#include "graphics/text/image.h"
#include "platform/byteorder/byte_order.h"
#include "screens/fields/field.h"
#include "tools/gallery/standing_objects.h"

namespace gallery {
namespace {

// The field whose context drew: a field's own, or a context opened on it.
std::optional<std::int16_t> fieldOfContext(std::int16_t context) {
    // The first pass tries the context itself, the second its parent, so a context opened on a
    // field's context finds that field; one nested a level deeper finds none.
    for (int hops = 0; hops < 2 && context != kernel::kNone; ++hops) {
        for (std::int16_t field = 0; field < static_cast<std::int16_t>(screens::kFields); ++field) {
            if (screens::field_isInstalled(field) && screens::field_objectState(field) != 0 &&
                screens::field_graphicContext(field) == context) {
                return field;
            }
        }
        graphics::GraphicInfo info{};
        if (graphics::graphic_getInfo(context, kernel::argumentOf(&info)) != 1) return std::nullopt;
        context = info.parent;
    }
    return std::nullopt;
}

// The size of an image, empty for none.
graphics::ScreenRect imageSize(std::int16_t image) {
    // The first two bytes hold the width and the next two the height, high byte first: 0, 16, 0, 8
    // gives 16 by 8.
    std::array<std::uint8_t, graphics::kImageInfoBytes> info{};
    if (image < 0 || kernel::isFailure(graphics::image_getInfo(image, kernel::argumentOf(info.data())))) return {};
    return {0, 0, static_cast<std::int16_t>(byteorder::load_be16(info.data())),
            static_cast<std::int16_t>(byteorder::load_be16(info.data() + 2))};
}

// The sizes of the bars' marks (images), empty for a bar that draws none.
MarkSizes markSizes() {
    MarkSizes sizes{};
    for (std::size_t bar = 0; bar < sizes.size(); ++bar) {
        const graphics::BarDefinition& d = romdata::BarDefinitions[bar];
        if ((d.flags & graphics::BarFlag::typeMask) == graphics::BarType::image) sizes[bar] = imageSize(d.image);
    }
    return sizes;
}

// The bar whose mark this drawing is: a drawing of the bar's context the
// size of its image (its context draws the reference line too).
std::optional<std::int16_t> markingBarOf(const graphics::DrawnArea& drawn, const MarkSizes& sizes) {
    // A drawing in a bar's context with another size than its image is no mark, and note goes on
    // to look for a field.
    for (std::int16_t bar = 0; bar < graphics::kBars; ++bar) {
        const graphics::ScreenRect& size = sizes[static_cast<std::size_t>(bar)];
        if (size.isEmpty() || graphics::bar_placement(bar).drawingContext != drawn.context) continue;
        if (drawn.area.width == size.width && drawn.area.height == size.height) return bar;
    }
    return std::nullopt;
}

// How many of the menus that are up the field's menu lies over.
std::size_t layerOf(std::int16_t field, const std::vector<MenuObjects>& up) {
    // A field whose menu covers two of the menus that are up gets 2, one whose menu covers none
    // gets 0 and is drawn first.
    const std::int16_t menu = ownerOf({ObjectKind::field, field}, up);
    return static_cast<std::size_t>(
        std::count_if(up.begin(), up.end(), [menu](const MenuObjects& m) { return covers(menu, m.menu); }));
}

}  // namespace

// The sizes are read before the observer is set, as note needs them from the first drawing on. The
// observer holds this object's address, so the object must stay where it is.
DrawingRecord::DrawingRecord() : markSizes_(markSizes()) {
    graphics::graphic_observeDrawing([this](const graphics::DrawnArea& drawn) { note(drawn); });
}

// Without this, the next drawing would call note on a destroyed object.
DrawingRecord::~DrawingRecord() { graphics::graphic_observeDrawing({}); }

void DrawingRecord::note(const graphics::DrawnArea& drawn) {
    if (drawn.kind == graphics::DrawnKind::clear) {
        // Only pictures go with a clear; field texts, shapes and bar marks stay.
        std::erase_if(pictures_, [&](const PictureDrawing& p) { return p.window == drawn.window; });
        return;
    }
    const bool text = drawn.kind == graphics::DrawnKind::text;
    if (drawn.context >= 0) {
        pictures_.push_back({drawn.context, drawn.window, drawn.area, text ? drawn.ink : graphics::ScreenRect{},
                             text ? std::string(drawn.characters) : std::string{}});
        return;
    }
    if (!text) {
        // A bar keeps only its latest mark, while a field's shapes add up until the next redraw.
        if (const std::optional<std::int16_t> bar = markingBarOf(drawn, markSizes_)) {
            barMarks_[*bar] = {drawn.window, drawn.area};
        } else if (const std::optional<std::int16_t> field = fieldOfContext(drawn.context)) {
            fieldShapes_[*field].push_back(drawn.area);
        }
        return;
    }
    // A text without ink is not kept, so a field that drew only blanks has no entry in
    // fieldTexts_.
    if (drawn.ink.isEmpty()) return;
    if (const std::optional<std::int16_t> field = fieldOfContext(drawn.context)) {
        fieldTexts_[*field].push_back({drawn.area, drawn.ink, std::string(drawn.characters)});
    }
}

void DrawingRecord::redrawStandingFields() {
    fieldTexts_.clear();
    fieldShapes_.clear();
    const std::vector<MenuObjects> up = menusUp();
    std::vector<std::int16_t> standing;
    for (std::int16_t field = 1; field < static_cast<std::int16_t>(screens::kFields); ++field) {
        if (isFieldStanding(field)) standing.push_back(field);
    }
    // Fields of equal layer keep their ascending order: fields 5, 6 and 7 on layers 1, 0 and 1 are
    // drawn as 6, 5, 7.
    std::stable_sort(standing.begin(), standing.end(),
                     [&up](std::int16_t a, std::int16_t b) { return layerOf(a, up) < layerOf(b, up); });
    for (const std::int16_t field : standing) {
        std::uint8_t mode = 3;
        screens::field_show(field, kernel::argumentOf(&mode));
    }
}

}  // namespace gallery
