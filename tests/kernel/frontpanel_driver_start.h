#pragma once
// The front-panel driver started on its serial channel as the driver list
// starts it, with the console driver on SMC1 of the processor the drivers
// reach (the front-panel port is cabled to it) and the simulated
// controller at the far end of the line, and the driver ticks the Agency
// gives it.

#include <gtest/gtest.h>

#include <cstdint>

#include "kernel/drivers/frontpanel_driver.h"
#include "links/channel/smc_uart_driver.h"
#include "kernel/drivers/serial_channel.h"
#include "platform/board/front_panel/front_panel_port.h"
#include "platform/board/processor/standalone_processor.h"
#include "platform/ose/ose.h"

namespace kernel::testing {

// With an `emulation`, the driver answers for the controller itself.
inline void startFrontpanelDriver(board::FrontPanelPort& port, const FrontpanelEmulation* emulation = nullptr) {
    static_cast<void>(port);
    links::channel::SmcUartInstall();
    ASSERT_EQ(smcuart_init(kWholeModule, kNoArgument), kDone);
    std::int16_t listIndex = 2;
    ASSERT_EQ(frontpanel_initDriver(kWholeModule, argumentOf(&listIndex)), kDone);
    if (emulation != nullptr) {
        ASSERT_EQ(frontpanel_emulate(kWholeModule, argumentOf(emulation)), kDone);
    }
    ASSERT_EQ(frontpanel_installDriver(0, kNoArgument), kDone);
}

// Lets `count` driver ticks of 50 ms pass.
inline void frontpanelTicks(int count) {
    for (int i = 0; i < count; ++i) {
        ose::delay(50);
        frontpanel_tickDriver(kWholeModule, kNoArgument);
    }
}

}  // namespace kernel::testing
