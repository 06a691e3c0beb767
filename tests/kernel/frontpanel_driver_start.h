#pragma once
// The front-panel driver started on its serial channel as the driver list
// starts it, with the SMC UART of a front-panel port and the simulated
// controller at the far end of the line, and the driver ticks the Agency
// gives it.

#include <gtest/gtest.h>

#include <cstdint>

#include "kernel/drivers/frontpanel_driver.h"
#include "kernel/drivers/serial_channel.h"
#include "platform/board/front_panel/front_panel_port.h"
#include "platform/ose/ose.h"

namespace kernel::testing {

// With an `emulation`, the driver answers for the controller itself.
inline void startFrontpanelDriver(board::FrontPanelPort& port, const FrontpanelEmulation* emulation = nullptr) {
    port.uart.install();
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
