#pragma once
// A rectangle of pixels, {x, y, width, height}, as bitmaps, graphic
// contexts, windows and the sheet use it.

#include <algorithm>
#include <cstdint>

namespace graphics {

struct ScreenRect {
    std::int16_t x;
    std::int16_t y;
    std::int16_t width;
    std::int16_t height;

    constexpr int right() const { return x + width; }    // one past the last column
    constexpr int bottom() const { return y + height; }  // one past the last row
    bool isEmpty() const { return width <= 0 || height <= 0; }
    bool contains(int px, int py) const { return px >= x && px < right() && py >= y && py < bottom(); }
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// The part of `a` that lies in `b`; empty (width or height 0) when none.
inline ScreenRect intersection(const ScreenRect& a, const ScreenRect& b) {
    const int left = std::max<int>(a.x, b.x);
    const int top = std::max<int>(a.y, b.y);
    const int right = std::min(a.right(), b.right());
    const int bottom = std::min(a.bottom(), b.bottom());
    if (right <= left || bottom <= top)
        return ScreenRect{static_cast<std::int16_t>(left), static_cast<std::int16_t>(top), 0, 0};
    return ScreenRect{static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                      static_cast<std::int16_t>(right - left), static_cast<std::int16_t>(bottom - top)};
}

// `a` lies wholly inside `b`.
inline bool liesInside(const ScreenRect& a, const ScreenRect& b) {
    return a.x >= b.x && a.y >= b.y && a.right() <= b.right() && a.bottom() <= b.bottom();
}

}  // namespace graphics
