#pragma once
// BswProcess: the operating-system process that runs the whole front-panel
// framework. It starts the kernel modules, lets System run the start-up
// list and install the drivers, starts the first automaton, posts the start
// message that runs stored sequence 0, runs the dispatcher loop until it
// ends, takes the non-volatile memory through the power-fail path when the
// loop was told to exit (not when it failed), and then lets System run the
// shutdown list. A failure during the start runs the shutdown once and
// ends the program.

#include <cstddef>

#include "kernel/core/framework_call.h"
#include "platform/ose/ose.h"

namespace kernel {

inline constexpr const char* kBswProcessName = "BswProcess";
inline constexpr ose::OSPRIORITY kBswProcessPriority = 4;
inline constexpr std::size_t kBswProcessStack = 7000;

// The body of BswProcess; returns when the framework has shut down.
void bswprocess_main();

// Switches the front-panel emulation off and makes colour set 0 current;
// answers the failure of Colour - ChangeSet.
Result bswprocess_applyStartOptions(Instance instance, Argument argument);

// What ends the program after a failed start: the standard library's abort,
// unless a test names another routine.
using AbortRoutine = void (*)();
void bswprocess_setAbortRoutine(AbortRoutine routine);

// The points of BswProcess's run that the firmware tells its operator about.
enum class BswStage {
    startupListRun,    // result: what system_startup answered
    interfaceStarted,  // the start message is posted and the loop starts next
    loopEnded,         // result: what dispatcher_start answered (0 when told to exit)
    shutDown,          // the shutdown list has run, after the loop or a failed start;
                       // result: what system_shutdown answered
};
using BswStageObserver = void (*)(BswStage stage, Result result);
void bswprocess_setStageObserver(BswStageObserver observer);

}  // namespace kernel
