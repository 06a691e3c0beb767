#pragma once
// The front-panel controller cabled to the board's console channel (SMC1).

#include "platform/board/front_panel/front_panel_controller.h"
#include "platform/board/processor/channels/smc_uart_channel.h"

namespace board {

struct FrontPanelPort {
    explicit FrontPanelPort(SmcUartChannel& console) : channel(console) {
        channel.connect(&controller);
        controller.connect(channel);
    }
    ~FrontPanelPort() { channel.connect(nullptr); }
    FrontPanelPort(const FrontPanelPort&) = delete;
    FrontPanelPort& operator=(const FrontPanelPort&) = delete;

    SmcUartChannel& channel;
    FrontPanelController controller;
};

}  // namespace board
