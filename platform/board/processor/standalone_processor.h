#pragma once
// The processor alone, for programs that run the receiver's drivers without
// a board of their own (in-process tests of the serial links): its internal
// register block with the CPM interrupt controller, the two serial
// channels and the console channel, and its core's registers. Made once, on first use.

#include "platform/board/processor/channels/scc_ethernet_channel.h"
#include "platform/board/processor/channels/scc_uart_channel.h"
#include "platform/board/processor/channels/smc_uart_channel.h"
#include "platform/board/processor/cpm/cpm_interrupt_controller.h"
#include "platform/board/processor/internal_register_block.h"
#include "platform/board/processor/processor_core.h"

namespace board {

struct StandaloneProcessor {
    InternalRegisterBlock registers;
    CpmInterruptController interrupts{registers};
    SccUartChannel scc1{registers, interrupts, 1};
    SccUartChannel scc2{registers, interrupts, 2};
    SmcUartChannel smc1{registers, interrupts};
    SccEthernetChannel ethernet{registers, interrupts};
    ProcessorCore core;
};

StandaloneProcessor& standaloneProcessor();

}  // namespace board
