#include "graphics/graphics_modules.h"

#include "graphics/bar.h"
#include "graphics/bitmap.h"
#include "graphics/colour.h"
#include "graphics/display_driver.h"
#include "graphics/font.h"
#include "graphics/graphic_context.h"
#include "graphics/image.h"
#include "graphics/sheet.h"
#include "graphics/typograph.h"
#include "graphics/window.h"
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
