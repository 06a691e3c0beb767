#pragma once
// Enters the graphics modules (Font 8, Image 10, Graphic 14, Window 15,
// Sheet 16, Bar 17, Bitmap 31, Typograph 41, Colour 60) in the framework's
// module registry, and hands the display driver (105) to System, which
// reaches it through its driver list; the driver is not in the registry.

namespace graphics {

void registerGraphicsModules();

}  // namespace graphics
