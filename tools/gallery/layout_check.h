#pragma once
// The layout check of a screen. From the start of the gallery on, every
// drawing is attributed to what made it: a field, or the picture a menu's
// stored sequence draws (a clear of a window wipes the pictures drawn on it
// before). Once a screen stands, each of its objects (its fields, bars and
// pictures) must own its pixels alone, and every field's text must lie in
// its field. Where the design lays one thing over another on purpose (a box
// over the screen it opens on, the digital scan's window over the strips,
// the remote screen over everything, a threshold line across its trace)
// the two may share pixels; so may a softkey label and the separator its
// highlight reaches, while the separator stands whole.
//
// Runs in a process of the firmware, where the screens live.

#include <bitset>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "graphics/draw/drawing_observer.h"
#include "modules/board/lcd_frame.h"

namespace gallery {

enum class ObjectKind : std::uint8_t { field, bar, picture };

struct ScreenObject {
    ObjectKind kind;
    std::int16_t number;
    friend auto operator<=>(const ScreenObject&, const ScreenObject&) = default;
};

std::string nameOf(const ScreenObject& object);

// The menu is built and stands (constructed, shown or online).
bool isMenuUp(std::int16_t menu);

// What a picture drew on a window, in the window's pixels.
struct PictureDrawing {
    std::int16_t picture;
    std::int16_t window;
    graphics::ScreenRect area;
};

// A text a field drew: the whole of its cells, whose blank pixels are
// written too as far as the field reaches, and its ink.
struct FieldText {
    graphics::ScreenRect cells;
    graphics::ScreenRect ink;
};

// Watches the drawing for as long as it lives; one at a time.
class DrawingRecord {
public:
    DrawingRecord();
    ~DrawingRecord();
    DrawingRecord(const DrawingRecord&) = delete;
    DrawingRecord& operator=(const DrawingRecord&) = delete;

    // Draws every field that stands on the display again, its texts
    // recorded afresh.
    void redrawStandingFields();

    const std::vector<PictureDrawing>& pictures() const { return pictures_; }
    // The texts each field drew since the last redraw, in its window's
    // pixels.
    const std::map<std::int16_t, std::vector<FieldText>>& fieldTexts() const { return fieldTexts_; }

private:
    void note(const graphics::DrawnArea& drawn);
    std::vector<PictureDrawing> pictures_;
    std::map<std::int16_t, std::vector<FieldText>> fieldTexts_;
};

// The display's pixels an object covers.
using Footprint = std::bitset<modules::kLcdFrameWidth * modules::kLcdFrameHeight>;

// What the screen as it stands breaks of the rules above, one line each.
std::vector<std::string> layoutFaults(const DrawingRecord& record);

}  // namespace gallery
