#pragma once
// What drew on the display, from the start of a watch on: every drawing is
// attributed to what made it, a field, a bar's mark or the picture a menu's
// stored sequence draws (a clear of a window wipes the pictures drawn on
// it before). The layout check and the reading check of a screen read it.
//
// Runs in a process of the firmware, where the screens live.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "graphics/bars/bar_definitions.h"
#include "graphics/draw/drawing_observer.h"

namespace gallery {

// What a picture drew on a window, in the window's pixels; a text with its
// ink and characters.
struct PictureDrawing {
    std::int16_t picture;
    std::int16_t window;
    graphics::ScreenRect area;
    graphics::ScreenRect ink{};
    std::string characters{};
};

// A text a field drew: the whole of its cells, whose blank pixels are
// written too as far as the field reaches, its ink and its characters.
struct FieldText {
    graphics::ScreenRect cells;
    graphics::ScreenRect ink;
    std::string characters;
};

// Where a bar last drew its mark (an image that moves with the value), in
// its window's pixels.
struct BarMark {
    std::int16_t window;
    graphics::ScreenRect area;
};

// The size of each bar's mark, empty for a bar that draws none.
using MarkSizes = std::array<graphics::ScreenRect, graphics::kBars>;

// Watches the drawing for as long as it lives; one at a time.
class DrawingRecord {
public:
    DrawingRecord();
    ~DrawingRecord();
    DrawingRecord(const DrawingRecord&) = delete;
    DrawingRecord& operator=(const DrawingRecord&) = delete;

    // Draws every field that stands on the display again, its texts
    // recorded afresh: those of the menus that others lie over first, so
    // that the display shows what it showed before.
    void redrawStandingFields();

    const std::vector<PictureDrawing>& pictures() const { return pictures_; }
    // The texts each field drew since the last redraw, in its window's
    // pixels.
    const std::map<std::int16_t, std::vector<FieldText>>& fieldTexts() const { return fieldTexts_; }
    // The shapes (backgrounds, marks, an edit cursor) each field drew since
    // the last redraw, in its window's pixels.
    const std::map<std::int16_t, std::vector<graphics::ScreenRect>>& fieldShapes() const { return fieldShapes_; }
    // The marks of the bars that draw one, by bar.
    const std::map<std::int16_t, BarMark>& barMarks() const { return barMarks_; }

private:
    void note(const graphics::DrawnArea& drawn);
    std::vector<PictureDrawing> pictures_;
    std::map<std::int16_t, std::vector<FieldText>> fieldTexts_;
    std::map<std::int16_t, std::vector<graphics::ScreenRect>> fieldShapes_;
    std::map<std::int16_t, BarMark> barMarks_;
    MarkSizes markSizes_;
};

}  // namespace gallery
