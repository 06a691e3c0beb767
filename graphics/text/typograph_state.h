#pragma once
// The state of Typograph that its text output and its text cursor share:
// the instance records with their cursor fields and the module record.
// Only Typograph's own files include this.

#include <array>
#include <cstdint>

#include "graphics/screen_rect.h"
#include "graphics/text/typograph.h"

namespace graphics::typograph_detail {

struct TextCursor {
    std::uint8_t style;  // CursorStyle, with onRange while a range is marked
    std::uint8_t shown;
    std::int16_t x;  // the cursor point
    std::int16_t y;
    ScreenRect rect;  // box and underline styles
    std::int16_t font;  // glyph style
    std::uint8_t cellMode;
    std::int16_t glyphX;
    std::int16_t glyphY;
    std::uint8_t highlights;  // rectangles of a marked range, 1 to 3
    std::array<ScreenRect, 3> highlight;
    ScreenRect characterBox;
    ScreenRect rangeBox;
    std::int16_t segment;
    std::int16_t index;  // -1 until prepared
};

struct TextContext {
    std::int16_t state;  // 0 free, -1 installed
    std::int16_t context;
    std::int16_t freeLink;  // -6 at the end of the chain
    TextCursor cursor;
};

struct TypographModule {
    std::int16_t state;  // -1 after Init
    std::int16_t freeHead;
    Instance current;  // -2 none
    DefaultView defaults;
    std::array<TextContext, kTextInstances> records;
};

TypographModule& typographModule();
inline TextContext& recordOf(Instance instance) {
    return typographModule().records[static_cast<std::size_t>(instance)];
}
inline constexpr TextCursor kNoCursor{0, 0, 0, 0, {}, 0, 0, 0, 0, 0, {}, {}, {}, 0, -1};

// The steps the drawing methods begin with: the module initialised, the
// argument given, the instance selected.
Result enterTypograph(Instance instance, Argument argument);

}  // namespace graphics::typograph_detail
