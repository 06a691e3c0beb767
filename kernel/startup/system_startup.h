#pragma once
// The receiver's start process, the orderly stop of the firmware, and what
// the firmware tells its operator on the way: one line on standard output
// per stage of BswProcess, and the error store's entries at the end.

#include "kernel/core/module_registry.h"
#include "kernel/machines/automaton.h"
#include "kernel/sequences/stored_sequence.h"
#include "platform/board/bus/register_space.h"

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
    // The power failure an orderly stop stands for: has the receiver side
    // save what it holds for the non-volatile memory (waiting for it half a
    // second at most), then makes the board's power fail, so that what
    // serves its power-fail interrupt runs (the non-volatile memory's
    // power-fail entry and the notice to the receiver application), and
    // returns. It comes once the dispatcher loop has been left; the
    // shutdown list runs once isPowerFailServed answers true. nullptr for
    // both when there is no such board.
    void (*failPower)() = nullptr;
    bool (*isPowerFailServed)() = nullptr;
    // Answers true once the receiver runs: its start-up has ended and it
    // serves what reaches it (until then a stop ends the run at once, see
    // requestShutdown). nullptr when there is no receiver: the start is
    // over once stored sequence 0 has ended.
    bool (*isReceiverRunning)() = nullptr;
    // The screens' key automata, handed to Automat; nullptr when there are
    // none (every key then passes every automaton).
    const AutomatonDefinitionTable* keyAutomata = nullptr;
    // Board start-up's installation of the console line's driver (the
    // front-panel link's device), before BswProcess opens it; nullptr when
    // there is none.
    void (*installConsoleDriver)() = nullptr;
    // The call (instance -2, no argument) that an orderly stop queues to
    // leave the dispatcher loop: the user interface's own shutdown steps,
    // which end the loop when they are done, or the dispatcher's ExitLoop
    // when there are none.
    CallIdentifier orderlyStop{2, 9};
    // Tells the receiver side, once, that an orderly stop has begun, before
    // anything of the stop waits for it: it ends what would hold it (a
    // measurement of the measure time, a built-in test), so that it serves
    // the user interface's last transfers and its save at once. nullptr
    // when there is no receiver side.
    void (*announceStop)() = nullptr;
};

// The body of the start process: enters the upper layers' modules, hands
// the start-up list the receiver's event-loop module, installs the board's
// console driver (the front-panel link's device), attaches the battery-backed RAM of
// the parameter values, starts the receiver side on the processor's bus, creates and starts BswProcess and stops itself. When
// BswProcess has shut down, the firmware's run ends with exit status 0.
void startProcessBody(board::RegisterSpace& nonvolatileMemory, board::RegisterSpace& processorBus,
                      const FirmwareLayers& layers);

// Asks the firmware to stop in order. Once the receiver runs: to leave its
// dispatcher loop through the user interface's own stop (see
// FirmwareLayers::orderlyStop; cut short when it has not ended the loop
// 3 s after it was queued), then to make the board's power fail
// (see FirmwareLayers::failPower), so that the non-volatile memory goes
// through the power-fail path, and to run the shutdown list once that has
// been served, or half a second after without; sequences in
// progress that run no element for half a second after the request (they
// wait for an answer that does not come, as from a front-panel controller
// that fell silent) are ended where they stand. Before the receiver runs its
// start cannot be left in order (the shutdown list undoes a whole start-up
// list, and the receiver application serves nothing while it starts the
// modules), and a stop is what a power failure is to the board then: the
// memory, once this run has taken it over, is marked as left in order with
// what its cache holds written out, and the run ends at once. Safe from a
// host signal handler and any thread, also before the firmware's kernel
// exists; requests after the first change nothing.
void requestShutdown();
// Whether a stop has been asked for and not yet served by a run's end.
bool isShutdownRequested();

}  // namespace kernel
