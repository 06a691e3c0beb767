/*
 * Reads one pixel of a context's bitmap and copies a rectangle within it. Both public methods hand
 * their body to graphic_method, which selects the context and reports the result. The bodies
 * convert the packed record to bitmap pixels and test against the clip before a raster operation
 * runs; the copy also records the rectangle it changed.
 */
#include "graphics/draw/graphic_pixels.h"

#include "graphics/draw/graphic_context.h"
#include "graphics/draw/line_engine.h"
#include "graphics/packed_record.h"

namespace graphics {
namespace {

using namespace kernel;

constexpr OperationName kGetPixelName{"GRAPHIC", "Graphic - GetPixel"};
constexpr OperationName kCopyRectangleName{"GRAPHIC", "Graphic - CopyRectangle"};
constexpr Result kOutsideClip = 2468;

Result getPixel(GraphicContext& context, PackedRecord record) {
    const Point at = graphic_toBitmap(context, record.i16(0), record.i16(2));
    const ScreenRect& clip = context.clip;
    // Tested whether or not clipping is in force, and on the 32-bit values, so that a far-off
    // point is refused before the casts below could wrap it onto the bitmap.
    if (at.x < clip.x || at.x >= clip.x + clip.width || at.y < clip.y || at.y >= clip.y + clip.height) {
        return kOutsideClip;
    }
    GetPixelRecord read{context.bitmap, static_cast<std::int16_t>(at.x), static_cast<std::int16_t>(at.y), 0};
    rasterCall(read);
    record.setU8(4, read.colour);
    return kHandedBack;
}

// Without clipping both rectangles must lie inside the clip; with it the
// destination is cut to the clip and the source follows the cut unchecked.
Result copyRectangle(GraphicContext& context, const PackedRecord& record) {
    const Point source = graphic_toBitmap(context, record.i16(0), record.i16(2));
    const int width = graphic_toPixelX(context, record.i16(4));
    const int height = graphic_toPixelY(context, record.i16(6));
    const Point destination = graphic_toBitmap(context, record.i16(8), record.i16(10));
    const ScreenRect& clip = context.clip;
    if (!context.clipActive && (source.x < clip.x || source.y < clip.y || source.x + width > clip.right() ||
                                source.y + height > clip.bottom())) {
        return kOutsideClip;
    }
    ScreenRect area{};
    const Result clipped = graphic_clipArea(context, PixelArea{destination.x, destination.y, width, height}, area);
    if (clipped != kHandedBack) return clipped;
    // The source starts as far into its rectangle as the cut moved the destination: with source x
    // 10, destination x 100 and a clip starting at 105, area.x is 105 and the copy reads from 105
    // + 10 - 100 = 15.
    CopyRectangleRecord copy{context.bitmap,
                             area.x,
                             area.y,
                             context.mode(),
                             static_cast<std::int16_t>(area.x + source.x - destination.x),
                             static_cast<std::int16_t>(area.y + source.y - destination.y),
                             area.width,
                             static_cast<std::uint16_t>(area.height)};
    rasterCall(copy);
    graphic_recordChange(context, area);
    return kDone;
}

}  // namespace

Result graphic_getPixel(Instance instance, Argument argument) {
    return graphic_method(instance, argument, true, kGetPixelName, getPixel);
}

Result graphic_copyRectangle(Instance instance, Argument argument) {
    return graphic_method(instance, argument, true, kCopyRectangleName, copyRectangle);
}

}  // namespace graphics
