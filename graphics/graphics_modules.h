#pragma once
// Enters the graphics modules (Font 8, Image 10, Graphic 14, Window 15,
// Sheet 16, Bar 17, Bitmap 31, Typograph 41, Colour 60) and the display
// driver (105) in the framework's module registry.

namespace graphics {

void registerGraphicsModules();

}  // namespace graphics
