#pragma once
// The receiver's start process and the orderly stop of the firmware.

#include "platform/board/smc_uart.h"

namespace kernel {

// The body of the start process: brings up the board's serial device of the
// front-panel link, creates and starts BswProcess and stops itself. When
// BswProcess has shut down, the firmware's run ends.
void startProcessBody(board::SmcUart& frontPanelUart);

// Asks the running firmware to leave its dispatcher loop, so that the
// shutdown list runs before the run ends. Safe from a host signal handler.
void requestShutdown();

}  // namespace kernel
