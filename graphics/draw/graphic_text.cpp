#include "graphics/draw/graphic_text.h"

#include "graphics/text/font.h"
#include "graphics/draw/changed_area.h"
#include "graphics/draw/graphic_context.h"

namespace graphics {
namespace {

using namespace kernel;
namespace Code = GraphicCode;

constexpr OperationName kTextOutName{"GRAPHIC", "Graphic - TextOut"};
constexpr std::uint8_t kInverse = 0x10;

// Draws one glyph at `x` on the segment's top row, within `visible`.
void drawGlyph(GraphicContext& context, const Glyph& glyph, int x, const TextSegment& segment,
               const ScreenRect& visible, std::uint8_t height) {
    const ScreenRect cell{static_cast<std::int16_t>(x), segment.rect.y, glyph.width, height};
    const ScreenRect area = intersection(cell, visible);
    if (area.isEmpty()) return;
    const bool inverse = (segment.writeOperation & kInverse) != 0;
    MonoImageRecord record{context.bitmap,
                           area.x,
                           area.y,
                           static_cast<std::uint8_t>(segment.writeOperation & 0x0F),
                           inverse ? segment.bgColour : segment.fgColour,
                           inverse ? segment.fgColour : segment.bgColour,
                           glyph.rows,
                           static_cast<std::int16_t>(area.x - cell.x),
                           static_cast<std::int16_t>(area.y - cell.y),
                           area.width,
                           area.height,
                           1};
    rasterCall(record);
    recordChangedArea(context.bitmap, area);
}

Result textOut(Instance instance, std::span<const TextSegment> segments) {
    GraphicContext* context = nullptr;
    if (const Result refused = graphic_enter(instance, argumentOf(segments.data()), true, context); refused != kDone) {
        return refused;
    }
    for (const TextSegment& segment : segments) {
        ScreenRect visible = segment.rect;
        if (context->clipActive) {
            visible = intersection(visible, context->clip);
        } else if (!liesInside(visible, context->clip)) {
            return Code::outsideClip;
        }
        const FontMetrics* metrics = nullptr;
        if (const Result failed = font_metrics(segment.font, metrics); failed != kDone) return failed;
        int x = segment.rect.x;
        for (const char character : segment.characters) {
            const Glyph glyph = font_glyph(static_cast<std::uint8_t>(character));
            drawGlyph(*context, glyph, x, segment, visible, metrics->height);
            x += glyph.width;
        }
        context->posX = static_cast<std::int16_t>(x);
        context->posY = static_cast<std::int16_t>(segment.rect.y + metrics->ascent - 1);
    }
    return kDone;
}

}  // namespace

Result graphic_textOut(Instance instance, std::span<const TextSegment> segments) {
    return report(textOut(instance, segments), kTextOutName, instance, argumentOf(segments.data()));
}

}  // namespace graphics
