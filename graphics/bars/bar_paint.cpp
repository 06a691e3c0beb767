// Painting a bar: the difference between the picture last drawn and the
// new offsets, through the bar's two contexts (A draws, B erases), held
// inside the bar's area; erasing; and the whole and incremental draws.

#include <algorithm>
#include <array>

#include "graphics/bars/bar_state.h"
#include "graphics/draw/graphic_context.h"
#include "graphics/windows/window.h"
#include "platform/byteorder/byte_order.h"

namespace graphics::bar_detail {

using namespace kernel;

namespace {

constexpr std::uint8_t kOutline = 1;
constexpr std::uint8_t kFilled = 2;

// A rectangle before clipping, in 32 bits so that far-off offsets stay off.
struct Span {
    int x;
    int y;
    int width;
    int height;
};

void storeWords(std::uint8_t* at, std::initializer_list<int> words) {
    for (const int word : words) {
        byteorder::store_be16(at, static_cast<std::uint16_t>(word));
        at += 2;
    }
}

// The part of `r` inside the area; `visible` false when none of it is,
// `clipped` true when anything was cut.
Span clipToArea(const ScreenRect& area, Span r, bool& visible, bool& clipped) {
    const int left = std::max(r.x, int{area.x});
    const int top = std::max(r.y, int{area.y});
    const int right = std::min(r.x + r.width, area.right());
    const int bottom = std::min(r.y + r.height, area.bottom());
    visible = left < right && top < bottom;
    clipped = left != r.x || top != r.y || right != r.x + r.width || bottom != r.y + r.height;
    return {left, top, right - left, bottom - top};
}

Result drawRect(const Bar& bar, std::int16_t context, Span r, std::uint8_t mode) {
    if (r.width < 1 || r.height < 1) return kDone;
    bool visible = false;
    bool clipped = false;
    const Span cut = clipToArea(bar.state.area, r, visible, clipped);
    if (!visible) return kDone;
    std::array<std::uint8_t, 9> bytes{mode};
    storeWords(&bytes[1], {cut.x, cut.y, cut.width, cut.height});
    return graphic_rectangle(context, argumentOf(bytes.data()));
}

// A line that leaves the area is not drawn at all.
Result drawLine(const Bar& bar, std::int16_t context, int x1, int y1, int x2, int y2) {
    const ScreenRect& a = bar.state.area;
    const auto inside = [&a](int x, int y) { return x >= a.x && x < a.right() && y >= a.y && y < a.bottom(); };
    if (!inside(x1, y1) || !inside(x2, y2)) return kDone;
    std::array<std::uint8_t, 8> bytes{};
    storeWords(bytes.data(), {x1, y1, x2, y2});
    return graphic_line(context, argumentOf(bytes.data()));
}

// An image is drawn whole or not at all; the context cuts what lies
// beyond an area that windows above cut.
Result drawImage(const Bar& bar, std::int16_t context, int x, int y) {
    bool visible = false;
    bool clipped = false;
    clipToArea(bar.state.markerRoom, {x, y, bar.state.imageWidth, bar.state.imageHeight}, visible, clipped);
    if (!visible || clipped) return kDone;
    std::array<std::uint8_t, 6> bytes{};
    storeWords(bytes.data(), {x, y, bar.definition.image});
    return graphic_putImage(context, argumentOf(bytes.data()));
}

// Drawing along the bar's axis for one element at cross position `cross`.
class ElementPainter {
public:
    ElementPainter(const Bar& bar, int cross) : bar_(bar), cross_(cross) {}

    // Position and extent along the axis.
    Result rect(std::int16_t context, int position, int extent, std::uint8_t mode = kFilled) const {
        const int size = crossSize();
        return bar_.isVertical() ? drawRect(bar_, context, {cross_, position, size, extent}, mode)
                                 : drawRect(bar_, context, {position, cross_, extent, size}, mode);
    }
    Result line(std::int16_t context, int position) const {
        const int end = cross_ + crossSize() - 1;
        return bar_.isVertical() ? drawLine(bar_, context, cross_, position, end, position)
                                 : drawLine(bar_, context, position, cross_, position, end);
    }
    Result box(std::int16_t context, int base, int d) const {
        if (d < 0) return rect(context, base + d, 1 - d, kOutline);
        return rect(context, base, d + 1, kOutline);
    }
    Result image(std::int16_t context, int position) const {
        const auto [x, y] = imagePoint(position);
        return drawImage(bar_, context, x, y);
    }
    // The place an image at `position` took, one pixel larger each way.
    Result imageErase(std::int16_t context, int position) const {
        const auto [x, y] = imagePoint(position);
        return drawRect(bar_, context, {x, y, bar_.state.imageWidth + 1, bar_.state.imageHeight + 1}, kFilled);
    }

private:
    int crossSize() const { return bar_.isVertical() ? bar_.definition.width : bar_.definition.height; }
    std::pair<int, int> imagePoint(int position) const {
        const BarDefinition& d = bar_.definition;
        if (bar_.isVertical()) return {cross_ + d.imageAlong, position - d.imageAcross};
        return {position - d.imageAlong, cross_ + d.imageAcross};
    }

    const Bar& bar_;
    int cross_;
};

// Expands a base for the inclusive representation.
int inclusiveBase(const Bar& bar, int base, const BarElement& element, int offset) {
    if (!bar.has(BarFlag::inclusive) || element.atOrAbove == 0) return base;
    return offset < 1 ? base + 1 : base - 1;
}

bool hasValue(int offset) { return offset != kNoValue; }

// The transition table of a filled bar: A draws, B erases.
Result paintFilled(const Bar& bar, const ElementPainter& p, int base, const BarElement& old, const BarElement& fresh,
                   bool full) {
    const std::int16_t a = bar.state.contextA;
    const std::int16_t b = bar.state.contextB;
    int o = old.offset;
    const int n = fresh.offset;
    if (!full && n == o) return kDone;
    if (full) o = 0;
    const bool referenceLine = bar.has(BarFlag::referenceLine);
    const bool steady = bar.has(BarFlag::steadyReferenceLine);
    if (full && referenceLine && steady) {
        if (const Result r = p.line(a, base); isFailure(r)) return r;
    }
    if (referenceLine && !steady) {
        if (full || (!hasValue(o) && hasValue(n))) {
            if (const Result r = p.line(a, base); isFailure(r)) return r;
        } else if (hasValue(o) && !hasValue(n)) {
            if (const Result r = p.line(b, base); isFailure(r)) return r;
        }
    }
    const int baseN = inclusiveBase(bar, base, fresh, n);
    const int baseO = inclusiveBase(bar, base, old, o);
    const bool emptyO = !hasValue(o) || o == 0;
    const bool emptyN = !hasValue(n) || n == 0;
    if (emptyO) {
        if (emptyN) return kDone;
        return n < 0 ? p.rect(a, baseN + n, -n) : p.rect(a, baseN + 1, n);
    }
    if (o < 0) {
        if (emptyN) return p.rect(b, baseO + o, -o);
        if (n < o) return p.rect(a, baseN + n, o - n);
        if (n < 0) return p.rect(b, baseN + o, n - o);
        if (const Result r = p.rect(b, baseO + o, -o); isFailure(r)) return r;
        return p.rect(a, baseN + 1, n);
    }
    if (emptyN) return p.rect(b, baseO + 1, o);
    if (n > o) return p.rect(a, baseN + o + 1, n - o);
    if (n > 0) return p.rect(b, baseN + n + 1, o - n);
    if (const Result r = p.rect(b, baseO + 1, o); isFailure(r)) return r;
    return p.rect(a, baseN + n, -n);
}

// Lines, boxes and images: the old place erased, the new one drawn.
template <typename Draw>
Result paintMoved(const Bar& bar, int o, int n, bool full, Draw draw) {
    if (full) return hasValue(n) ? draw(bar.state.contextA, n, false) : kDone;
    if (n == o) return kDone;
    if (hasValue(o)) {
        if (const Result r = draw(bar.state.contextB, o, true); isFailure(r)) return r;
    }
    return hasValue(n) ? draw(bar.state.contextA, n, false) : kDone;
}

Result paintElement(const Bar& bar, const ElementPainter& p, int base, const BarElement& old,
                    const BarElement& fresh, bool full) {
    switch (bar.type()) {
    case BarType::filled:
        return paintFilled(bar, p, base, old, fresh, full);
    case BarType::line:
        return paintMoved(bar, old.offset, fresh.offset, full,
                          [&](std::int16_t c, int d, bool) { return p.line(c, base + d); });
    case BarType::box:
        return paintMoved(bar, old.offset, fresh.offset, full,
                          [&](std::int16_t c, int d, bool) { return p.box(c, base, d); });
    case BarType::image:
        return paintMoved(bar, old.offset, fresh.offset, full, [&](std::int16_t c, int d, bool erasing) {
            return erasing ? p.imageErase(c, base + d) : p.image(c, base + d);
        });
    default:
        return kDone;
    }
}

// Walks the elements of the paint range. `values` places them; with
// `repeat` the old elements are painted again as they stand (exclusive-or
// erasing) and nothing is copied.
Result paintWith(const Bar& bar, const BarValueSet& values, bool repeat) {
    BarState& s = bar.state;
    const bool full = (s.refreshFlags & RefreshFlag::fullRepaint) != 0;
    const std::span<BarElement> olds = bar.oldElements();
    const std::span<BarElement> news = bar.newElements();
    const int base = s.pixelStart + values.referencePixel;
    const int origin = bar.isVertical() ? bar.definition.x : bar.definition.y;
    for (std::int16_t k = 0; k < bar.elementCount(); ++k) {
        const auto index = static_cast<std::int16_t>(s.startIndex + k);
        if (s.paint.isNone() || index < s.paint.first || index > s.paint.last) continue;
        const ElementPainter painter(bar, origin + k * bar.definition.pitch);
        const auto at = static_cast<std::size_t>(k);
        const BarElement& fresh = repeat ? olds[at] : news[at];
        if (const Result r = paintElement(bar, painter, base, olds[at], fresh, full); isFailure(r)) return r;
        if (!repeat) olds[at] = news[at];
    }
    s.refreshFlags &= static_cast<std::uint8_t>(~RefreshFlag::fullRepaint);
    s.paint = {};
    return kDone;
}

Result clearArea(const Bar& bar) {
    if (bar.has(BarFlag::neverCleared)) return kDone;
    const ScreenRect& a = bar.state.area;
    return drawRect(bar, bar.state.contextB, {a.x, a.y, a.width, a.height}, kFilled);
}

}  // namespace

Result bar_paint(const Bar& bar) {
    BarState& s = bar.state;
    if (!bar.has(BarFlag::exclusiveOr) && (s.refreshFlags & RefreshFlag::fullRepaint) != 0) {
        if (const Result r = clearArea(bar); isFailure(r)) return r;
    }
    return paintWith(bar, s.newValues, false);
}

// The picture on the window is the old elements placed by the old values:
// painted once more in exclusive or, it goes.
Result bar_erase(const Bar& bar) {
    BarState& s = bar.state;
    if (!bar.has(BarFlag::exclusiveOr)) {
        s.refreshFlags |= RefreshFlag::fullRepaint;
        return clearArea(bar);
    }
    const ElementRange kept = s.paint;
    s.paint = bar.allElements();
    s.refreshFlags |= RefreshFlag::fullRepaint;
    const Result r = paintWith(bar, s.oldValues, true);
    s.paint = kept;
    s.refreshFlags |= RefreshFlag::fullRepaint;
    return r;
}

Result bar_updateWindow(const Bar& bar) {
    const Result r = window_update(bar.state.window, kNoArgument);
    return isFailure(r) ? r : kDone;
}

Result bar_refresh(const Bar& bar) {
    bool changed = false;
    if (const Result r = bar_computeValues(bar, changed); isFailure(r)) return r;
    if (!changed) return kDone;
    if (const Result r = bar_paint(bar); isFailure(r)) return r;
    return bar_updateWindow(bar);
}

}  // namespace graphics::bar_detail
