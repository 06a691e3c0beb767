#pragma once
// Graphic - GetPixel (module 14, slot 7): the colour of one pixel of the
// context's bitmap, read wherever the pixel lies within the clip; and
// Graphic - CopyRectangle (slot 26): a rectangle of the bitmap copied to
// another place of it in the context's write mode, the two may overlap.

#include "kernel/core/framework_call.h"

namespace graphics {

// Argument: 5 bytes {i16 x; i16 y; u8 colour (out)}. Answers 1; 2468 for
// a pixel outside the clip.
kernel::Result graphic_getPixel(kernel::Instance instance, kernel::Argument argument);
// Argument: {i16 source x, y; i16 width, height; i16 destination x, y}.
// Answers 0; 2468 for a source and 2462 for a destination outside the
// clip while clipping is off.
kernel::Result graphic_copyRectangle(kernel::Instance instance, kernel::Argument argument);

}  // namespace graphics
