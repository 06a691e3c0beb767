/*
 * Brings the kernel up, runs the dispatcher and then takes the system down. bswprocess_main drives
 * these steps in order; a failed bring-up or teardown step ends in failStart and the replaceable
 * abort routine.
 */
#include "kernel/bsw_process.h"

#include <cstdlib>

#include "kernel/agency.h"
#include "kernel/automaton.h"
#include "kernel/dispatcher_loop.h"
#include "kernel/driver_table.h"
#include "kernel/frontpanel_driver.h"
#include "kernel/interrupt_lock.h"
#include "kernel/queues.h"
#include "kernel/semaphores.h"
#include "kernel/system_module.h"

namespace kernel {
namespace {

constexpr Instance kFirstAutomaton = 0;

AbortRoutine abortRoutine = std::abort;

bool call(Method method) { return !isFailure(method(kWholeModule, kNoArgument)); }

bool callAll(std::initializer_list<Method> methods) {
    for (const Method method : methods) {
        if (!call(method)) return false;
    }
    return true;
}

bool startKernelModules() {
    // All inits come before the first install, and the first failure ends the sequence: if
    // queue_init fails, nothing is installed.
    return callAll({system_init, agency_init, semaphor_init, queue_init, dispatcher_init}) &&
           callAll({semaphor_install, dispatcher_install, system_install});
}

bool startInterface() {
    if (!call(system_startup) || !call(bswprocess_applyStartOptions)) return false;
    AutomatonStackChange change{};
    return !isFailure(automat_goSub(kFirstAutomaton, argumentOf(&change)));
}

void failStart() {
    // Both results are ignored, so a failing shutdown still leads on to the remove and the abort
    // routine.
    system_shutdown(kWholeModule, kNoArgument);
    system_remove(kWholeModule, kNoArgument);
    abortRoutine();
}

}  // namespace

void bswprocess_setAbortRoutine(AbortRoutine routine) { abortRoutine = routine; }

Result bswprocess_applyStartOptions(Instance, Argument) {
    FrontpanelEmulation emulation{};
    callDriver(frontpanelDriverTable, DriverOperation::emulate, kWholeModule, argumentOf(&emulation));
    return kDone;
}

void bswprocess_main() {
    interruptLock_reset();
    if (!startKernelModules() || !startInterface()) {
        failStart();
        // A replaced abort routine may return; without this exit the dispatcher would then start
        // after a failed bring-up.
        return;
    }
    dispatcher_start(kWholeModule, kNoArgument);
    // A failed shutdown skips the remove here, but failStart calls both again.
    if (!call(system_shutdown) || !call(system_remove)) failStart();
}

}  // namespace kernel
