#pragma once
// The layout engine of text output: it reads a marked-up screen text (or a
// string) through a text reader, interprets its codes, measures every
// character with the font's glyph index, breaks or truncates lines at the
// edge of a box, aligns runs of segments and fills the work area with the
// segments and the extent of the text. It draws nothing.
//
// Codes: "%%" a percent sign; "%n" and "%c" a new line; "%e" ends the
// alignment runs; "%r" returns to the line start and "%l" goes to the
// box's far edge, each after aligning the run so far; "%f" returns to the
// line start without aligning; "%[V...]" a view code (Textview - ParseView)
// and "%[N...]" a number code (Numview - ParseView), whose printed number
// is laid out like text. Included texts are expanded by the reader.
//
// Positions: x is the pen, the first column the next character takes (left
// to right) or one past the last column it takes (right to left); y is the
// baseline. A run spans the columns of its characters, both edges included.

#include <cstdint>

#include "graphics/text/typograph.h"

namespace graphics {

// Lays the text the source names out into `layout`. Answers 0, or the code
// that ended the layout (the work area then holds a partial layout).
Result layoutText(const TextSource& source, std::uint8_t cursorMode, const DefaultView& defaults, TextLayout& layout);

}  // namespace graphics
