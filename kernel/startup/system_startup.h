#pragma once
// The receiver's start process, the orderly stop of the firmware, and what
// the firmware tells its operator on the way: one line on standard output
// per stage of BswProcess, and the error store's entries at the end.

#include "kernel/core/module_registry.h"
#include "kernel/sequences/stored_sequence.h"
#include "platform/board/bus/register_space.h"
#include "platform/board/front_panel/smc_uart.h"

namespace kernel {

// What the start process needs from the layers above the kernel, which the
// kernel does not link.
struct FirmwareLayers {
    // Enters the upper layers' framework modules in the module registry;
    // nullptr when there are none.
    void (*registerModules)();
    // The stored call sequences of the screens, handed to Code; nullptr
    // when there are none.
    const SequenceTable* storedSequences;
    // The receiver's event-loop module, whose Init and Install are start-up
    // steps 32 and 36; nullptr when there is none.
    const ModuleDescriptor* eventLoopModule;
    // Answers true once the parameter store runs (the user interface's
    // start-up is complete); nullptr when there is no store.
    bool (*isParameterStoreRunning)();
    // The receiver side's part of the start (the board's start-up among
    // it), on the bus with the processor's internal registers, before
    // BswProcess starts; nullptr when there is none.
    void (*startReceiverSide)(board::RegisterSpace& processorBus) = nullptr;
};

// The body of the start process: enters the upper layers' modules, hands
// the start-up list the receiver's event-loop module, brings up the board's
// serial device of the front-panel link, attaches the battery-backed RAM of
// the parameter values, starts the receiver side on the processor's bus, creates and starts BswProcess and stops itself. When
// BswProcess has shut down, the firmware's run ends with exit status 0.
void startProcessBody(board::SmcUart& frontPanelUart, board::RegisterSpace& nonvolatileMemory,
                      board::RegisterSpace& processorBus, const FirmwareLayers& layers);

// Asks the firmware to stop in order: to leave its dispatcher loop, so that
// the non-volatile memory goes through the power-fail path and the shutdown
// list runs. The loop is left once the user interface's start (stored
// sequence 0) has ended and no stored sequence is in progress; a request
// made before the firmware has started waits for that. Sequences that run
// no element for thirty seconds after the request (they wait for an answer
// that does not come) are ended where they stand. Safe from a host signal
// handler and any thread; requests after the first change nothing.
void requestShutdown();

}  // namespace kernel
