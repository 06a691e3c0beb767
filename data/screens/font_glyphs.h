#pragma once
// The glyphs of the authored font, which stands in for all nine font
// numbers and which text output draws.

#include "graphics/text/font_glyphs.h"

namespace romdata {

extern const graphics::FontGlyphs kAuthoredFontGlyphs;

}  // namespace romdata
