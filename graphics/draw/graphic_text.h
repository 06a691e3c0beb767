#pragma once
// The text primitives of Graphic (module 14): TextOut draws laid-out
// segments of characters with the built-in fonts, PutCharacter one glyph.
// Text output (graphics/text/typograph.h) lays the segments out.

#include <cstdint>

#include "graphics/screen_rect.h"
#include "input/views/view_parse_requests.h"
#include "kernel/core/framework_call.h"

namespace graphics {

// Bits of a text view's style byte as drawing reads them.
namespace TextStyle {
enum : std::uint8_t { underline = 0x01, inverse = 0x02, rightToLeft = 0x08, proportional = 0x10 };
}

// One laid-out piece of text: its rectangle (y the top row, the baseline
// ascent rows lower), its view and its zero-ended characters.
struct TextSegment {
    ScreenRect rect;
    input::TextViewRecord view;
    const char* characters;
};

// The TextOut record.
struct TextOutRecord {
    ScreenRect extent;  // of the whole text
    const TextSegment* segments;
    std::uint16_t segmentCount;
    std::uint16_t groupCount;  // alignment groups; above 8 the extent is recorded once
};

// Answers 0. Argument: a TextOutRecord.
kernel::Result graphic_textOut(kernel::Instance instance, kernel::Argument argument);
// Answers 0. Argument: 9 bytes {i16 font; u16 code; u8 cell mode; i16 x;
// i16 y}, x and y in bitmap pixels, without the origin.
kernel::Result graphic_putCharacter(kernel::Instance instance, kernel::Argument argument);

}  // namespace graphics
