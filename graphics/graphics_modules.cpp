#include "graphics/graphics_modules.h"

#include "graphics/display/bar.h"
#include "graphics/drawing/bitmap.h"
#include "graphics/display/colour.h"
#include "graphics/display/display_driver.h"
#include "graphics/text/font.h"
#include "graphics/drawing/graphic_context.h"
#include "graphics/drawing/image.h"
#include "graphics/display/sheet.h"
#include "graphics/text/typograph.h"
#include "graphics/display/window.h"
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
