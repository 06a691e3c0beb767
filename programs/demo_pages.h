#pragma once
// Pages that show what the graphics modules draw, for a person to check:
// every drawing primitive of the graphic contexts, a sample of screen text,
// every code of the nine built-in fonts and the 20 built-in images. Each
// page is drawn through the modules' own methods into window 0, the windows
// above it hidden, and brought to the display, so it shows wherever the display does: in the picture
// tools, on the firmware's --display view and on its picture server.

#include <functional>
#include <string>
#include <vector>

#include "kernel/core/framework_call.h"

namespace programs {

struct DemoPage {
    std::string name;
    // Draws the page into a freshly cleared context on window 0.
    std::function<void(kernel::Instance context)> draw;
};

// The pages, in order; the fonts take as many pages as their sizes need,
// so the Font module must be installed.
std::vector<DemoPage> demoPages();

// Draws the page into window 0 and shows the window on the display, over
// the screens' windows.
// Throws std::runtime_error naming the call that failed.
void showDemoPage(const DemoPage& page);

// For programs of their own on a simulated board: the graphics and input
// modules brought up as the start-up list brings them up, the sheet and
// window 0 over the whole display.
void bringUpDisplayModules();

inline constexpr int kEveryDemoPage = 0;

// For the firmware: a process that, once the receiver runs and the menus
// have built its screen, shows page
// `page` (from 1) or, for kEveryDemoPage, every page in turn, three seconds
// each, and says which on standard output.
void StartDemoPages(int page, bool (*isReceiverRunning)());

}  // namespace programs
