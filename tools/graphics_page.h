#pragma once
// A page of every drawing primitive of the graphic contexts: the graphics
// modules are brought up as the start-up list brings them up, on a
// simulated board, window 0 is installed over the whole display, and the
// page is drawn into it through the modules' own methods and shown on the
// display frame (the firmware's first demo page). Used by the graphicspage
// tool and its test.

#include "modules/board/lcd_frame.h"

namespace tools {

// Draws the page and answers the display frame as it then stands.
modules::LcdFramePicture drawPrimitivesPage();

}  // namespace tools
