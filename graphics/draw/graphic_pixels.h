#pragma once
// Graphic - GetPixel (module 14, slot 7): the colour of one pixel of the
// context's bitmap, read wherever the pixel lies within the clip.

#include "kernel/core/framework_call.h"

namespace graphics {

// Argument: 5 bytes {i16 x; i16 y; u8 colour (out)}. Answers 1; 2468 for
// a pixel outside the clip.
kernel::Result graphic_getPixel(kernel::Instance instance, kernel::Argument argument);

}  // namespace graphics
