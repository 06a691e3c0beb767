#pragma once
// The board's SMC UART with the front-panel controller cabled to it.

#include "platform/board/front_panel/front_panel_controller.h"
#include "platform/board/front_panel/smc_uart.h"

namespace board {

struct FrontPanelPort {
    FrontPanelPort() {
        uart.connect(controller);
        controller.connect(uart);
    }
    FrontPanelPort(const FrontPanelPort&) = delete;
    FrontPanelPort& operator=(const FrontPanelPort&) = delete;

    SmcUart uart;
    FrontPanelController controller;
};

}  // namespace board
