// Graphic - PutImage (module 14, slot 24): an image drawn at a position,
// held to the clip by the clip rule. A one-plane image is drawn with the
// context's colours into every plane; an image of several planes goes
// plane by plane into the bitmap's planes, the planes it lacks cleared as
// by an all-zeros plane.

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

// Where the visible part of an image goes and where it starts in the image.
struct Placement {
    ScreenRect area;
    std::int16_t sourceX;
    std::int16_t sourceY;
    std::int16_t stride;
};

Result drawOnePlane(GraphicContext& context, std::int16_t number, const Placement& placement) {
    ImagePlaneRequest plane{0, nullptr, 0};
    if (const Result failed = image_getImage(number, argumentOf(&plane)); isFailure(failed)) return failed;
    const ScreenRect& area = placement.area;
    const std::uint8_t fg = context.attributes.fgColour;
    const std::uint8_t bg = context.attributes.bgColour;
    if (plane.content == PlaneContent::data) {
        MonoImageRecord drawing{context.bitmap, area.x,      area.y,        context.mode(),
                                fg,             bg,          plane.data,    placement.sourceX,
                                placement.sourceY, area.width, area.height, placement.stride};
        rasterCall(drawing);
    } else if (plane.content == PlaneContent::allOnes || plane.content == PlaneContent::allZeros) {
        FillRectangleRecord fill{context.bitmap, area.x,         area.y, area.width, area.height, context.mode(),
                                 plane.content == PlaneContent::allOnes ? fg : bg};
        rasterCall(fill);
    }
    return kDone;
}

// The code a plane is combined with: a plane of all ones or all zeros is
// the mode with the source fixed, so that no source is read.
std::uint8_t planeCode(std::uint8_t mode, std::uint8_t content) {
    if (content == PlaneContent::allOnes) return static_cast<std::uint8_t>((mode & 0x0C) | (mode >> 2));
    if (content == PlaneContent::allZeros) return static_cast<std::uint8_t>((mode & 0x03) | ((mode & 0x03) << 2));
    return mode;
}

Result drawPlanes(GraphicContext& context, std::int16_t number, std::uint8_t imagePlanes, const Placement& placement) {
    const ScreenRect& area = placement.area;
    for (std::uint8_t p = 0; p < context.bitmap->planes; ++p) {
        ImagePlaneRequest plane{p, nullptr, PlaneContent::allZeros};
        if (p < imagePlanes) {
            if (const Result failed = image_getImage(number, argumentOf(&plane)); isFailure(failed)) return failed;
        }
        if (plane.content > PlaneContent::data) continue;
        ImagePlaneRecord drawing{context.bitmap,
                                 area.x,
                                 area.y,
                                 p,
                                 planeCode(context.mode(), plane.content),
                                 plane.content == PlaneContent::data ? plane.data : nullptr,
                                 placement.sourceX,
                                 placement.sourceY,
                                 area.width,
                                 static_cast<std::uint16_t>(area.height),
                                 static_cast<std::uint16_t>(placement.stride)};
        rasterCall(drawing);
    }
    return kDone;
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
    const Placement placement{area, static_cast<std::int16_t>(area.x - at.x), static_cast<std::int16_t>(area.y - at.y),
                              static_cast<std::int16_t>((image.width + 7) / 8)};
    const Result drawn = image.planes == 1 ? drawOnePlane(*context, number, placement)
                                           : drawPlanes(*context, number, image.planes, placement);
    if (isFailure(drawn)) return drawn;
    graphic_recordChange(*context, area);
    return kDone;
}

}  // namespace

Result graphic_putImage(Instance instance, Argument argument) {
    return report(putImage(instance, argument), kPutImageName, instance, argument);
}

}  // namespace graphics
