#include "graphics/draw/graphic_pixels.h"

#include "graphics/draw/graphic_context.h"
#include "graphics/packed_record.h"

namespace graphics {
namespace {

using namespace kernel;

constexpr OperationName kGetPixelName{"GRAPHIC", "Graphic - GetPixel"};
constexpr Result kOutsideClip = 2468;

Result getPixel(Instance instance, Argument argument) {
    GraphicContext* context = nullptr;
    if (const Result refused = graphic_enter(instance, argument, true, context); refused != kDone) return refused;
    const PackedRecord record(argument);
    const int x = record.i16(0) + context->originX;
    const int y = record.i16(2) + context->originY;
    const ScreenRect& clip = context->clip;
    if (x < clip.x || x >= clip.x + clip.width || y < clip.y || y >= clip.y + clip.height) return kOutsideClip;
    GetPixelRecord read{context->bitmap, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0};
    rasterCall(read);
    reinterpret_cast<std::uint8_t*>(argument)[4] = read.colour;
    return kHandedBack;
}

}  // namespace

Result graphic_getPixel(Instance instance, Argument argument) {
    return report(getPixel(instance, argument), kGetPixelName, instance, argument);
}

}  // namespace graphics
