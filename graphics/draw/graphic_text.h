#pragma once
// Graphic - TextOut as text output uses it: laid-out segments of
// characters drawn with a font on a graphic context.

#include <cstdint>
#include <span>
#include <string_view>

#include "graphics/screen_rect.h"
#include "kernel/core/framework_call.h"

namespace graphics {

struct TextSegment {
    ScreenRect rect;  // where the characters lie; y the top row, the baseline ascent rows lower
    kernel::Instance font;
    std::uint8_t writeOperation;  // low 4 bits the write mode, bit 4 inverse
    std::uint8_t fgColour;
    std::uint8_t bgColour;
    std::string_view characters;
};

// Draws the segments on the context, each cut to (or tested against) the
// clip, and leaves the current position behind the last character, on the
// last segment's baseline row above the descent.
kernel::Result graphic_textOut(kernel::Instance context, std::span<const TextSegment> segments);

}  // namespace graphics
