/*
 * Attaches a simulated board before the display modules come up on it, shows the front demo page
 * and returns the resulting frame, all under a fast-clock kernel.
 */
#include "tools/graphics_page.h"

#include "modules/board/board_access.h"
#include "platform/board/simulated_board.h"
#include "platform/ose/ose_host.h"
#include "programs/demo_pages.h"

namespace tools {

modules::LcdFramePicture drawPrimitivesPage() {
    ose::host::Kernel kernel{{.clock = ose::host::ClockMode::fast}};
    board::SimulatedBoard board;
    modules::AttachBoard(board.bus(), board.core());
    programs::bringUpDisplayModules();
    programs::showDemoPage(programs::demoPages().front());
    return modules::SnapshotLcdFrame().picture;
}

}  // namespace tools
