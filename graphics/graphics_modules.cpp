/*
 * Hands the kernel the address of each graphics module's descriptor under its module number, and
 * the display driver's table through a separate call. No module's Init is called directly here.
 * Registering is therefore not enough to use a module: Bitmap's install, for one, answers notReady
 * until bitmap_init has succeeded.
 */
#include "graphics/graphics_modules.h"

#include "graphics/bars/bar.h"
#include "graphics/raster/bitmap.h"
#include "graphics/display/colour.h"
#include "graphics/display/display_driver.h"
#include "graphics/text/font.h"
#include "graphics/draw/graphic_context.h"
#include "graphics/text/image.h"
#include "graphics/display/sheet.h"
#include "graphics/text/typograph.h"
#include "graphics/windows/window.h"
#include "kernel/startup/system_module.h"

namespace graphics {

void registerGraphicsModules() {
    kernel::registerModule(kFontModule, &fontDescriptor);
    kernel::registerModule(kImageModule, &imageDescriptor);
    kernel::registerModule(kGraphicModuleNumber, &graphicDescriptor);
    kernel::registerModule(kWindowModule, &windowDescriptor);
    kernel::registerModule(kSheetModule, &sheetDescriptor);
    kernel::registerModule(kBarModule, &barDescriptor);
    kernel::registerModule(kBitmapModule, &bitmapDescriptor);
    kernel::registerModule(kTypographModule, &typographDescriptor);
    kernel::registerModule(kColourModule, &colourDescriptor);
    kernel::system_useDisplayDriver(&displayDriverTable);
}

}  // namespace graphics
