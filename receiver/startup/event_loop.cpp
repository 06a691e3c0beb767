/*
 * Creates the process in which the receiver's signals are served and answers for its state. Init
 * marks the module ready, Install then creates the process, registers the drains and attaches the
 * application and the receiver object, and Remove ends the process. Once started, the loop passes
 * user-interface events to the store and other signals to the object dispatch. The methods share
 * one unit record, which tells whether the process is installed.
 */
#include "receiver/startup/event_loop.h"

#include <array>

#include "paramdb/store/ui_event.h"
#include "receiver/device/device.h"
#include "receiver/runtime/generic.h"
#include "receiver/listener/application_listener.h"

namespace receiver {
namespace {

using kernel::kDone;
using kernel::kNoArgument;
using kernel::kWholeModule;

constexpr kernel::CallIdentifier kExtensionRegisterRuleDrains{129, 68};
constexpr std::int16_t kReady = -1;
constexpr std::int16_t kInstalled = -1;

struct EventLoopUnit {
    std::int16_t state;  // 0 not installed, kInstalled
    ose::PROCESS process;
};

std::int16_t ready = 0;
EventLoopUnit unit{};

// Readiness is tested first, so before Init every instance answers notInitialised.
Result checkUnit(Instance instance) {
    if (ready != kReady) return EventLoopCode::notInitialised;
    return instance == kWholeModule || instance == 0 ? kDone : Result{EventLoopCode::badUnit};
}

// The store takes the request block of a SIG_UI_EVENT and has reported
// whatever it refused; the loop goes on with the next signal.
[[noreturn]] void loopReceive() {
    for (;;) {
        ose::Signal* signal = ose::receive(ose::any_signal);
        if (signal->sig_no == paramdb::SIG_UI_EVENT) {
            paramdb::userbase_serveUiEvent(&signal);
        } else {
            DispatchSignal(signal);
        }
    }
}

// The receiver's drains, registered right after, replace every drain the
// Extension sets here, so its answer changes nothing.
void letExtensionRegisterRuleDrains() {
    kernel::callRegistered(kExtensionRegisterRuleDrains, kWholeModule, kNoArgument);
}

}  // namespace

Result EventLoopInit(Instance instance, Argument) {
    // Dropped first, so that a refused Init leaves the module not ready, even if it was ready
    // before.
    ready = 0;
    if (instance != kWholeModule) return EventLoopCode::initInstance;
    unit = {};
    ready = kReady;
    return kDone;
}

Result EventLoopInstall(Instance instance, Argument argument) {
    if (const Result failure = checkUnit(instance); failure != kDone) return failure;
    if (argument != kNoArgument) return EventLoopCode::argumentNotNone;
    if (unit.state == kInstalled) return EventLoopCode::badUnit;
    const ose::PROCESS process = ose::create_process(ose::ProcessType::prioritized, kEventLoopName, loopReceive,
                                                     kEventLoopStack, kEventLoopPriority);
    if (process == ose::no_process) return EventLoopCode::processNotCreated;
    // Recorded only once creation has succeeded, so that Install can be tried again after a
    // failure, and before the start, so that GetLoopProcess already answers when the loop runs.
    unit = {kInstalled, process};
    ose::start(process);
    letExtensionRegisterRuleDrains();
    CDevice::RegisterDrains();
    CDevice::RegisterStartupDrain();
    if (ApplicationListener* application = MainApplication(); application != nullptr) application->Attach(process);
    if (CDevice* device = CurrentDevice(); device != nullptr) device->Attach(process);
    return kDone;
}

Result GetLoopProcess(Instance instance, Argument argument) {
    if (const Result failure = checkUnit(instance); failure != kDone) return failure;
    // Both -1 and 0 are refused because the argument is written through as an address. Success
    // answers kHandedBack, not kDone.
    if (argument == kNoArgument || argument == 0) return EventLoopCode::noResultPointer;
    kernel::recordAt<ose::PROCESS>(argument) = unit.process;
    return kernel::kHandedBack;
}

// Without an installed unit there is no process to end.
Result EventLoopRemove(Instance instance, Argument) {
    if (const Result failure = checkUnit(instance); failure != kDone) return failure;
    if (unit.state != kInstalled) return EventLoopCode::badUnit;
    ose::stop(unit.process);
    ose::kill_proc(unit.process);
    // The module stays ready, so Install can follow without another Init.
    unit = {};
    return kDone;
}

namespace {

// The position in the array is the slot number, so the order must stay.
constexpr std::array<kernel::Method, 4> kEventLoopSlots{EventLoopInit, EventLoopInstall, GetLoopProcess,
                                                        EventLoopRemove};

}  // namespace

const kernel::ModuleDescriptor eventLoopDescriptor =
    kernel::describeModule(kernel::kSpecialModuleKind, kernel::kAllMethodsLocked, kEventLoopSlots);

}  // namespace receiver
