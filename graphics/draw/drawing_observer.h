#pragma once
// Who draws where: a tool that checks the screens' layout (the screen
// gallery and its test) is told of every change a drawing context makes to
// its bitmap, with the context that made it. The firmware watches nothing.

#include <cstdint>
#include <functional>
#include <string_view>

#include "graphics/screen_rect.h"

namespace graphics {

struct GraphicContext;

enum class DrawnKind : std::uint8_t {
    clear,  // the context's whole clip in its background colour
    shape,  // lines, rectangles, pixels, images, a copied area
    text,   // a text, with the whole of its cells, also where the clip cuts them away
};

struct DrawnArea {
    std::int16_t context;  // the id of the context that drew
    std::int16_t window;   // the window whose bitmap it drew into
    DrawnKind kind;
    ScreenRect area;  // in the bitmap's pixels
    ScreenRect ink;   // a text's: the pixels its glyphs set (the blank rows and columns of its cells left out)
    std::string_view characters;  // a text's, in the display font's code page; valid during the call only
};

using DrawingObserver = std::function<void(const DrawnArea&)>;

// Sets the observer; an empty one ends the watch.
void graphic_observeDrawing(DrawingObserver observer);

// Whether anyone watches: the drawing works out what only a watcher needs
// (a text's ink) only then.
bool graphic_isDrawingObserved();

// Tells the observer, if any, what the context drew.
void graphic_reportDrawing(const GraphicContext& context, DrawnKind kind, const ScreenRect& area,
                           const ScreenRect& ink = {}, std::string_view characters = {});

}  // namespace graphics
