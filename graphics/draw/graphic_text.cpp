// TextOut and PutCharacter of Graphic (module 14): glyphs of the built-in
// fonts put into the context's bitmap as one-bit sources, with the clip
// rule of the other drawing methods. Whole fonts are drawn from their ROM
// bitmaps in place; banded fonts are assembled one character at a time by
// Font - GetCharacter.

#include "graphics/draw/graphic_text.h"

#include <algorithm>
#include <string_view>

#include "graphics/draw/graphic_context.h"
#include "graphics/packed_record.h"
#include "graphics/raster/bitmap_record.h"
#include "graphics/text/font.h"

namespace graphics {
namespace {

using namespace kernel;
namespace Code = GraphicCode;

constexpr OperationName kTextOutName{"GRAPHIC", "Graphic - TextOut"};
constexpr OperationName kPutCharacterName{"GRAPHIC", "Graphic - PutCharacter"};
// Answered by SegmentDrawing::draw when the cell style of a whole font conflicts with the view's
// proportional flag; nothing of that segment has been drawn by then.
constexpr Result kOtherCellKind = 2418;
constexpr Result kRotated = 2469;
// Above this many alignment groups the extent is recorded once.
constexpr std::uint16_t kGroupsRecordedApart = 8;
// A bit of the view's write mode, apart from the low four bits that draw() passes on as the raster
// mode. It toggles the inverse flag rather than setting it.
constexpr std::uint8_t kInverseOperation = 0x10;

struct Colours {
    std::uint8_t mode;
    std::uint8_t foreground;
    std::uint8_t background;
};

// Narrows to 16 bits without a range check, so callers must pass values that already fit.
ScreenRect rectOf(int x, int y, int width, int height) {
    return {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(width),
            static_cast<std::int16_t>(height)};
}

// A rectangle in the context's units as bitmap pixels.
ScreenRect onBitmap(const GraphicContext& context, const ScreenRect& r) {
    // The corner is a position and goes through graphic_toBitmap, while width and height are
    // lengths and are only converted to pixels on their own axis.
    const Point at = graphic_toBitmap(context, r.x, r.y);
    return rectOf(at.x, at.y, graphic_toPixelX(context, r.width), graphic_toPixelY(context, r.height));
}

// Cuts the rectangle to the clip while clipping is in force; otherwise it
// must lie inside the clip.
Result clipOrTest(const GraphicContext& context, ScreenRect& area) {
    // With clipping in force the answer is kDone even when nothing is left, so callers must test
    // the area for emptiness themselves. With clipping off the area is never changed, only
    // accepted or refused.
    if (context.clipActive) {
        area = intersection(area, context.clip);
        return kDone;
    }
    return liesInside(area, context.clip) ? kDone : Result{Code::outsideClip};
}

// Puts a one-bit source of `cell`'s size at its place, cut to the clip.
// Records nothing: TextOut records its segments or its extent, and the
// callers of PutCharacter bring their area to the display themselves.
Result blitGlyph(GraphicContext& context, const ScreenRect& cell, const std::uint8_t* source, int stride,
                 const Colours& colours) {
    ScreenRect area = cell;
    if (const Result refused = clipOrTest(context, area); refused != kDone) return refused;
    if (area.isEmpty()) return kDone;
    // The source offset is the part of the cell cut away at the left and top. With a cell at x 10,
    // 8 wide, and a clip starting at x 13, area.x is 13, the width 5 and the source column 3, so
    // the visible part of the glyph stays in its place.
    MonoImageRecord record{context.bitmap,
                           area.x,
                           area.y,
                           colours.mode,
                           colours.foreground,
                           colours.background,
                           source,
                           static_cast<std::int16_t>(area.x - cell.x),
                           static_cast<std::int16_t>(area.y - cell.y),
                           area.width,
                           area.height,
                           static_cast<std::int16_t>(stride)};
    rasterCall(record);
    return kDone;
}

// Covers `r` with copies of the fill glyph, tiles anchored at r's corner.
Result putCharacterRun(GraphicContext& context, const ScreenRect& r, const FillGlyphInfo& fill,
                       const Colours& colours) {
    const int fw = fill.width;
    const int fh = fill.height;
    // A fill glyph without width or height would keep the loops below from advancing, and would
    // divide by zero in the start calculation.
    if (fw <= 0 || fh <= 0 || r.isEmpty()) return kDone;
    int right = r.x + r.width;
    int bottom = r.y + r.height;
    int startX = r.x;
    int startY = r.y;
    if (context.clipActive) {
        if (intersection(r, context.clip).isEmpty()) return kDone;
        right = std::min(right, context.clip.x + context.clip.width);
        bottom = std::min(bottom, context.clip.y + context.clip.height);
        // Skips whole tiles that end before the clip but keeps the anchor at r's corner. With
        // startX 0, clip.x 20 and tiles 8 wide, 20 / 8 * 8 gives 16, and blitGlyph cuts the tile
        // at 16 to begin at 20.
        if (startX < context.clip.x) startX += (context.clip.x - startX) / fw * fw;
        if (startY < context.clip.y) startY += (context.clip.y - startY) / fh * fh;
    } else if (!liesInside(r, context.clip)) {
        return Code::outsideClip;
    }
    for (int y = startY; y < bottom; y += fh) {
        for (int x = startX; x < right; x += fw) {
            // The last tile in a row or column is narrowed to r's own edge, not to the clip, which
            // blitGlyph applies. The stride still comes from the full tile width, because the rows
            // of the source keep their length.
            const ScreenRect tile = rectOf(x, y, std::min(fw, r.x + r.width - x), std::min(fh, r.y + r.height - y));
            if (const Result failed = blitGlyph(context, tile, fill.bitmap, (fw + 7) / 8, colours); failed != kDone) {
                return failed;
            }
        }
    }
    return kDone;
}

void recordChange(GraphicContext& context, const ScreenRect& changed) {
    if (changed.isEmpty()) return;
    ModifiedRectangleRecord record{context.bitmap, changed};
    rasterCall(record);
}

// One character ready for blitGlyph. The bitmap is only pointed to, and the width is the full cell
// in pixels, from which the drawing code also derives the row stride.
struct Glyph {
    const std::uint8_t* bitmap;
    int width;
};

// A whole font answers from its own tables, with one common width for fixed cells or the entry's
// width plus the font's spacing. Other fonts go through font_getCharacter, where the cell mode is
// chosen per request. The glyph is set only on success.
Result glyphOf(Instance fontNumber, const FontInfo& font, std::uint8_t code, bool proportional, Glyph& glyph) {
    if (font.kind == FontKind::whole) {
        const GlyphEntry entry = font_glyphEntry(font, code);
        const bool fixed = (font.style & FontStyle::fixedCells) != 0;
        glyph = {font.glyphBitmaps + entry.offset, fixed ? font.maximumWidth : entry.width + font.spacing};
        return kDone;
    }
    GlyphRequest request{code, proportional ? CellMode::proportional : CellMode::fixed, 0, 0, nullptr, 0};
    const Result got = font_getCharacter(fontNumber, argumentOf(&request));
    if (isFailure(got)) return got;
    glyph = {request.bitmap, request.width};
    return kDone;
}

// Draws one segment at a rectangle already converted to bitmap pixels. It holds references to the
// context and the segment, so both must outlive it. endX(), ascent() and ink() have meaning only
// after draw() has succeeded, and a new object is needed for each segment because the pen and the
// ink box start fresh.
class SegmentDrawing {
public:
    SegmentDrawing(GraphicContext& context, const TextSegment& segment, const ScreenRect& rect)
        : context_(context), segment_(segment), rect_(rect) {}

    Result draw() {
        const input::TextViewRecord& view = segment_.view;
        if (const Result got = font_info(view.font, argumentOf(&font_)); isFailure(got)) return got;
        // The view's flag and the write mode's bit cancel each other: with both set, or neither,
        // the colours stay as they are; with just one set, foreground and background change
        // places.
        const bool inverse = ((view.flags & TextStyle::inverse) != 0) != ((view.writeMode & kInverseOperation) != 0);
        colours_ = {static_cast<std::uint8_t>(view.writeMode & 0x0F), inverse ? view.background : view.foreground,
                    inverse ? view.foreground : view.background};
        const bool proportional = (view.flags & TextStyle::proportional) != 0;
        // Checked before any pixel is touched. Only whole fonts can conflict here, since the
        // others receive the wanted cell mode with each character request.
        if (font_.kind == FontKind::whole &&
            ((proportional && (font_.style & FontStyle::fixedCells) != 0) ||
             (!proportional && (font_.style & FontStyle::proportional) != 0))) {
            return kOtherCellKind;
        }
        // Needed by eraseBackground and by the gaps in drawCharacters, neither of which uses the
        // fill glyph when eMode is 0.
        if (view.eMode != 0) {
            if (const Result got = font_space(view.font, argumentOf(&fill_)); isFailure(got)) return got;
        }
        // The background must come before the characters, or its tiles would be put over them; the
        // underline comes last for the same reason.
        if (const Result failed = eraseBackground(); failed != kDone) return failed;
        if (const Result failed = drawCharacters(proportional); failed != kDone) return failed;
        underline();
        return kDone;
    }

    int endX() const { return x_; }
    int ascent() const { return font_.ascent; }
    const ScreenRect& ink() const { return ink_; }

private:
    Result eraseBackground() {
        const std::uint8_t mode = segment_.view.eMode;
        if (mode == 1) return putCharacterRun(context_, rect_, fill_, colours_);
        // From eMode 2 on, only the rows below the font's height are filled here, and the gaps
        // between characters are left to drawCharacters. A rectangle 20 rows high with a font of
        // 16 gets a strip of 4 rows, starting at row 16.
        if (mode >= 2 && rect_.height > font_.height) {
            const ScreenRect below = rectOf(rect_.x, rect_.y + font_.height, rect_.width, rect_.height - font_.height);
            return putCharacterRun(context_, below, fill_, colours_);
        }
        return kDone;
    }

    Result drawCharacters(bool proportional) {
        const bool rightToLeft = (segment_.view.flags & TextStyle::rightToLeft) != 0;
        const int spacing = segment_.view.horizontalSpacing;
        const int right = rect_.x + rect_.width;
        // The characters are taken in string order in both directions. From right to left the pen
        // starts at the right edge and steps back before each glyph, so with the edge at 100 and a
        // glyph 8 wide the first cell starts at 92.
        x_ = rightToLeft ? right : rect_.x;
        // A null pointer counts as empty text. The cast to an unsigned byte below keeps codes from
        // 128 up from becoming negative.
        for (const char* c = segment_.characters; c != nullptr && *c != 0; ++c) {
            Glyph glyph{};
            if (const Result failed = glyphOf(segment_.view.font, font_, static_cast<std::uint8_t>(*c), proportional,
                                              glyph);
                failed != kDone) {
                return failed;
            }
            if (rightToLeft) x_ -= glyph.width;
            const ScreenRect cell = rectOf(x_, rect_.y, glyph.width, font_.height);
            if (const Result failed = blitGlyph(context_, cell, glyph.bitmap, (glyph.width + 7) / 8, colours_);
                failed != kDone) {
                return failed;
            }
            if (observed_) addInk(cell, glyph.bitmap, (glyph.width + 7) / 8);
            const int glyphLeft = x_;
            if (!rightToLeft) x_ += glyph.width;
            const int gap = std::min(spacing, rightToLeft ? glyphLeft - rect_.x : right - glyphLeft);
            // From right to left the pen crosses the gap before it is filled, from left to right
            // afterwards, so that x_ is the left edge of the gap in both cases while it is filled.
            if (rightToLeft) x_ -= gap;
            if (gap > 0 && segment_.view.eMode >= 2) {
                const ScreenRect between = rectOf(x_, rect_.y, gap, font_.height);
                if (const Result failed = putCharacterRun(context_, between, fill_, colours_); failed != kDone) {
                    return failed;
                }
            }
            if (!rightToLeft) x_ += gap;
        }
        return kDone;
    }

    // Widens the ink box by the pixels the glyph in `cell` sets.
    void addInk(const ScreenRect& cell, const std::uint8_t* bitmap, int stride) {
        // Bits run from the highest down within each byte: column 10 is in byte 1 under mask 0x20.
        // The whole cell is scanned, including pixels outside the clip, and this cost is paid only
        // while drawing is observed.
        for (int row = 0; row < cell.height; ++row) {
            for (int column = 0; column < cell.width; ++column) {
                const std::uint8_t byte = bitmap[row * stride + column / 8];
                if ((byte & (0x80 >> (column % 8))) == 0) continue;
                const ScreenRect pixel = rectOf(cell.x + column, cell.y + row, 1, 1);
                ink_ = ink_.isEmpty() ? pixel : boundingBox(ink_, pixel);
            }
        }
    }

    void underline() {
        if ((segment_.view.flags & TextStyle::underline) == 0) return;
        const int thickness = font_.underline;
        // The line spans the whole rectangle, not just the characters. With an ascent of 12 and a
        // thickness of 1 it lies 13 rows below the top.
        ScreenRect line = rectOf(rect_.x, rect_.y + font_.ascent + thickness, rect_.width, thickness);
        // Without clipping, the rectangle alone is enough as a limit, because textOut has already
        // tested that it lies inside the clip.
        line = intersection(line, intersection(rect_, context_.clipActive ? context_.clip : rect_));
        if (line.isEmpty()) return;
        if (observed_) ink_ = ink_.isEmpty() ? line : boundingBox(ink_, line);
        FillRectangleRecord record{context_.bitmap, line.x, line.y, line.width, line.height, colours_.mode,
                                   colours_.foreground};
        rasterCall(record);
    }

    GraphicContext& context_;
    const TextSegment& segment_;
    const ScreenRect rect_;
    FontInfo font_{};
    FillGlyphInfo fill_{};
    Colours colours_{};
    int x_ = 0;
    const bool observed_ = graphic_isDrawingObserved();
    ScreenRect ink_{};
};

Result textOut(Instance instance, Argument argument) {
    GraphicContext* context = nullptr;
    if (const Result refused = graphic_enter(instance, argument, true, context); refused != kDone) return refused;
    const TextOutRecord& record = recordAt<TextOutRecord>(argument);
    const bool recordExtent = record.groupCount > kGroupsRecordedApart;
    ScreenRect extent = onBitmap(*context, record.extent);
    // Tests the whole text before drawing anything. In the remaining case each segment is tested
    // on its own in the loop, so a refusal there can come after earlier segments have been drawn.
    if (record.segmentCount == 1 || recordExtent) {
        if (const Result refused = clipOrTest(*context, extent); refused != kDone) return refused;
        if (extent.isEmpty()) return kDone;
    }
    for (std::size_t i = 0; i < record.segmentCount; ++i) {
        const TextSegment& segment = record.segments[i];
        if (segment.view.angle != 0) return kRotated;
        // A single segment takes the extent of the whole text as its rectangle, and its own rect
        // is not read.
        const ScreenRect whole = record.segmentCount == 1 ? onBitmap(*context, record.extent)
                                                         : onBitmap(*context, segment.rect);
        ScreenRect visible = whole;
        if (const Result refused = clipOrTest(*context, visible); refused != kDone) return refused;
        // A segment cut away entirely is neither drawn nor reported and leaves the context's
        // position as it was.
        if (visible.isEmpty()) continue;
        SegmentDrawing drawing(*context, segment, whole);
        if (const Result failed = drawing.draw(); failed != kDone) return failed;
        const std::string_view characters =
            segment.characters != nullptr ? std::string_view(segment.characters) : std::string_view{};
        graphic_reportDrawing(*context, DrawnKind::text, whole, drawing.ink(), characters);
        if (!recordExtent) recordChange(*context, visible);
        // Each drawn segment overwrites the position, so the last one decides it. The row is that
        // of the baseline: with the top at 20 and an ascent of 12, posY becomes 31.
        context->posX = static_cast<std::int16_t>(drawing.endX());
        context->posY = static_cast<std::int16_t>(whole.y + drawing.ascent() - 1);
    }
    if (recordExtent) recordChange(*context, extent);
    return kDone;
}

Result putCharacter(Instance instance, Argument argument) {
    GraphicContext* context = nullptr;
    if (const Result refused = graphic_enter(instance, argument, true, context); refused != kDone) return refused;
    const PackedRecord record(argument);
    // The fields are packed without padding, which puts x at the odd offset 5 and y at 7; hence
    // the reads by offset instead of through a struct.
    GlyphRequest request{static_cast<std::uint16_t>(record.i16(2)), record.u8(4), 0, 0, nullptr, 0};
    if (const Result got = font_getCharacter(record.i16(0), argumentOf(&request)); isFailure(got)) return got;
    const ScreenRect cell = rectOf(record.i16(5), record.i16(7), request.width, request.height);
    // There is no text view here, so mode and colours come from the context itself.
    const Colours colours{context->mode(), context->attributes.fgColour, context->attributes.bgColour};
    return blitGlyph(*context, cell, request.bitmap, (request.width + 7) / 8, colours);
}

}  // namespace

Result graphic_textOut(Instance instance, Argument argument) {
    return report(textOut(instance, argument), kTextOutName, instance, argument);
}

Result graphic_putCharacter(Instance instance, Argument argument) {
    return report(putCharacter(instance, argument), kPutCharacterName, instance, argument);
}

}  // namespace graphics
