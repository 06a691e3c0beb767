/*
 * Keeps the single drawing observer in a function-local static, which starts out empty and is
 * replaced as a whole, and passes it each reported area that is not empty; without an observer a
 * report does nothing.
 */
#include "graphics/draw/drawing_observer.h"

#include <utility>

#include "graphics/draw/graphic_context.h"

namespace graphics {
namespace {

DrawingObserver& observer() {
    static DrawingObserver watching;
    return watching;
}

}  // namespace

void graphic_observeDrawing(DrawingObserver watching) { observer() = std::move(watching); }

bool graphic_isDrawingObserved() { return static_cast<bool>(observer()); }

void graphic_reportDrawing(const GraphicContext& context, DrawnKind kind, const ScreenRect& area,
                           const ScreenRect& ink, std::string_view characters) {
    if (observer() && !area.isEmpty()) observer()({context.id, context.window, kind, area, ink, characters});
}

}  // namespace graphics
