// Graphic - PutImage (module 14, slot 24) in its least form: a one-plane
// image drawn with the context's colours, held to the clip by the clip
// rule.

#include <array>

#include "graphics/draw/changed_area.h"
#include "graphics/draw/graphic_context.h"
#include "graphics/packed_record.h"
#include "graphics/text/image.h"

namespace graphics {
namespace {

using namespace kernel;
namespace Code = GraphicCode;

constexpr const char* kSource = "GRAPHIC";
constexpr OperationName kPutImageName{kSource, "Graphic - PutImage"};

ScreenRect rectOf(int x, int y, int width, int height) {
    return {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(width),
            static_cast<std::int16_t>(height)};
}

// The part of `area` that may be drawn: cut to the clip while clipping is
// in force; otherwise the whole area, which must lie inside the clip.
Result clipArea(const GraphicContext& context, ScreenRect& area) {
    if (context.clipActive) {
        area = intersection(area, context.clip);
        return kDone;
    }
    return liesInside(area, context.clip) ? kDone : Result{Code::outsideClip};
}

Point pointAt(const GraphicContext& context, const PackedRecord& record, std::size_t offset) {
    return graphic_toBitmap(context, record.i16(offset), record.i16(offset + 2));
}

Result putImage(Instance instance, Argument argument) {
    GraphicContext* context = nullptr;
    if (const Result refused = graphic_enter(instance, argument, true, context); refused != kDone) return refused;
    const PackedRecord record(argument);
    const std::int16_t number = record.i16(4);
    std::array<std::uint8_t, kImageInfoBytes> info{};
    if (const Result failed = image_getInfo(number, argumentOf(info.data())); isFailure(failed)) return failed;
    const ImageDefinition& image = *installedImage(number);
    if (context->unitsPerPixelX * image.pixelHeight != context->unitsPerPixelY * image.pixelWidth) {
        return Code::pixelShape;
    }
    const Point at = pointAt(*context, record, 0);
    ScreenRect area = rectOf(at.x, at.y, image.width, image.height);
    if (const Result refused = clipArea(*context, area); refused != kDone) return refused;
    if (area.isEmpty()) return kDone;
    ImagePlaneRequest plane{0, nullptr, 0};
    if (const Result failed = image_getImage(number, argumentOf(&plane)); isFailure(failed)) return failed;
    const std::uint8_t fg = context->attributes.fgColour;
    const std::uint8_t bg = context->attributes.bgColour;
    if (plane.content == PlaneContent::data) {
        MonoImageRecord drawing{context->bitmap,
                               area.x,
                               area.y,
                               context->mode(),
                               fg,
                               bg,
                               plane.data,
                               static_cast<std::int16_t>(area.x - at.x),
                               static_cast<std::int16_t>(area.y - at.y),
                               area.width,
                               area.height,
                               static_cast<std::int16_t>((image.width + 7) / 8)};
        rasterCall(drawing);
    } else if (plane.content == PlaneContent::allOnes || plane.content == PlaneContent::allZeros) {
        FillRectangleRecord fill{context->bitmap, area.x,         area.y, area.width, area.height, context->mode(),
                                 plane.content == PlaneContent::allOnes ? fg : bg};
        rasterCall(fill);
    }
    graphic_recordChange(*context, area);
    return kDone;
}

}  // namespace

Result graphic_putImage(Instance instance, Argument argument) {
    return report(putImage(instance, argument), kPutImageName, instance, argument);
}

}  // namespace graphics
