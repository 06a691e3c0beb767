#include "kernel/startup/bsw_process.h"

#include <cstdlib>

#include "kernel/core/agency.h"
#include "kernel/machines/automaton.h"
#include "kernel/core/call_message.h"
#include "kernel/core/dispatcher_loop.h"
#include "kernel/drivers/driver_table.h"
#include "kernel/drivers/frontpanel_driver.h"
#include "kernel/core/interrupt_lock.h"
#include "kernel/core/module_registry.h"
#include "kernel/drivers/nonvolatile_driver.h"
#include "kernel/core/queues.h"
#include "kernel/core/semaphores.h"
#include "kernel/sequences/stored_sequence.h"
#include "kernel/startup/system_module.h"

namespace kernel {
namespace {

constexpr Instance kFirstAutomaton = 0;
constexpr Instance kStartQueue = 3;
constexpr Instance kStartSequence = 0;
// Colour - ChangeSet of the graphics layer, reached through the registry.
constexpr CallIdentifier kColourChangeSet{60, 8};
constexpr std::uint8_t kStartColourSet = 0;

AbortRoutine abortRoutine = std::abort;
BswStageObserver stageObserver = nullptr;

// The static message that starts the user interface: Code - Start of
// sequence 0, answered to nobody.
MemoryBlock makeStartMessage() {
    MemoryBlock block = staticBlock(0xFF, kWholeModule);
    writeCall(block, 0, kCodeStart, kStartSequence, AnswerAddress{kNobodyAnswered, 0xFF, kNone, 0});
    return block;
}
MemoryBlock startMessage = makeStartMessage();

void tell(BswStage stage, Result result) {
    if (stageObserver != nullptr) stageObserver(stage, result);
}

bool call(Method method) { return !isFailure(method(kWholeModule, kNoArgument)); }

bool callAll(std::initializer_list<Method> methods) {
    for (const Method method : methods) {
        if (!call(method)) return false;
    }
    return true;
}

bool startKernelModules() {
    return callAll({system_init, agency_init, semaphor_init, queue_init, dispatcher_init}) &&
           callAll({semaphor_install, dispatcher_install, system_install});
}

bool runStartupList() {
    const Result result = system_startup(kWholeModule, kNoArgument);
    tell(BswStage::startupListRun, result);
    return !isFailure(result);
}

bool postStartMessage() {
    QueueEntry entry = dataAddressOf(startMessage);
    return !isFailure(queue_post(kStartQueue, argumentOf(&entry)));
}

bool startInterface() {
    if (!runStartupList() || !call(bswprocess_applyStartOptions)) return false;
    AutomatonStackChange change{};
    if (isFailure(automat_goSub(kFirstAutomaton, argumentOf(&change))) || !postStartMessage()) return false;
    tell(BswStage::interfaceStarted, kDone);
    return true;
}

void failStart() {
    const Result shutdown = system_shutdown(kWholeModule, kNoArgument);
    system_remove(kWholeModule, kNoArgument);
    tell(BswStage::shutDown, shutdown);
    abortRoutine();
}

}  // namespace

void bswprocess_setAbortRoutine(AbortRoutine routine) { abortRoutine = routine; }

void bswprocess_setStageObserver(BswStageObserver observer) { stageObserver = observer; }

Result bswprocess_applyStartOptions(Instance, Argument) {
    FrontpanelEmulation emulation{};
    callDriver(frontpanelDriverTable, DriverOperation::emulate, kWholeModule, argumentOf(&emulation));
    std::uint8_t colourSet = kStartColourSet;
    const Result result = callRegistered(kColourChangeSet, kWholeModule, argumentOf(&colourSet));
    return isFailure(result) ? result : kDone;
}

void bswprocess_main() {
    interruptLock_reset();
    if (!startKernelModules() || !startInterface()) {
        failStart();
        return;
    }
    const Result started = dispatcher_start(kWholeModule, kNoArgument);
    const LoopExitFailure failure = dispatcher_exitFailure();
    const Result loop = started == kDone ? failure.reason : started;
    tell(BswStage::loopEnded, loop);
    // A loop that was told to exit stands for the board losing power, so the
    // values are trusted at the next start (where the board's power-fail
    // interrupt has already been served for the stop, the memory is marked
    // and marking it again changes nothing). A failed loop leaves the image
    // unmarked, as a crash does, and the next start checks it.
    if (loop == kDone) nonvolatile_leaveInOrder();
    const Result shutdown = system_shutdown(kWholeModule, kNoArgument);
    if (loop == kDone) {
        // The board goes down as its power fails, whatever the shutdown list
        // could not undo (an association still locked for a wait that the
        // stop cut short): that is told, and the run ends in order.
        system_remove(kWholeModule, kNoArgument);
    } else if (isFailure(shutdown) || !call(system_remove)) {
        failStart();
        return;
    }
    tell(BswStage::shutDown, shutdown);
}

}  // namespace kernel
