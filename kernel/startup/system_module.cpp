/*
 * Keeps the list of drivers with the state of each, and runs the start-up and shutdown lists.
 * System - Init has to come first, since Install, Remove, Startup and Shutdown refuse to work
 * without it. Installing a driver calls its initDriver operation, starts a periodic Agency timer
 * if its entry names a tick period, and then marks it installed; removing stops that timer and
 * clears the mark. Startup ends at the first failing step, whereas Shutdown runs all its steps and
 * answers the first serious result.
 */
#include "kernel/startup/system_module.h"

#include "kernel/core/agency.h"
#include "kernel/core/dispatcher_loop.h"
#include "kernel/core/memory_blocks.h"
#include "kernel/drivers/frontpanel_driver.h"
#include "kernel/drivers/nonvolatile_driver.h"
#include "kernel/core/queues.h"
#include "kernel/drivers/serial_channel.h"
#include "kernel/startup/startup_list.h"
#include "kernel/drivers/timer_driver.h"

namespace kernel {

// The display driver (index 5) belongs to the graphics layer, which hands
// its table over at start-up.
const std::array<DriverListEntry, kDriverListEntries> DriverList{{
    {116, kDriverAbsent, 0, nullptr},
    {101, kDriverPresent, 0, &timerDriverTable},
    {kFrontpanelDriver, kDriverPresent, 5, &frontpanelDriverTable},
    {103, kDriverAbsent, 0, nullptr},
    {104, kDriverAbsent, 0, nullptr},
    {105, kDriverPresent, 0, nullptr},
    {106, kDriverAbsent, 0, nullptr},
    {107, kDriverAbsent, 0, nullptr},
    {108, kDriverAbsent, 0, nullptr},
    {kNonvolatileDriver, kDriverPresent, 0, &nonvolatileDriverTable},
}};

namespace {

constexpr const char* kSource = "SYSTEM";
constexpr Instance kTimerIndex = 1;

// Initialisations System - Init makes for the drivers' own clients.
constexpr std::array<Method, 1> ClientList{smcuart_init};

struct SystemState {
    // Holds 0 before Init and after an Init that failed; isInitialised accepts only -1.
    std::int16_t installed;  // -1 after Init
    bool timerListInstalled;
    std::array<DriverState, kDriverListEntries> drivers;
    std::span<const ListStep> startup;
    std::span<const ListStep> shutdown;
};

// constinit makes the compiler prove that this needs no code at program start, so the default
// lists are in place before any dynamic initialiser could call system_useLists.
constinit SystemState sys{0, false, {}, StartupList, ShutdownList};
const DriverTable* displayDriver = nullptr;

bool isInitialised() { return sys.installed == -1; }
bool isIndex(Instance instance) { return instance >= 0 && instance < static_cast<Instance>(kDriverListEntries); }
DriverState& stateOf(Instance index) { return sys.drivers[static_cast<std::size_t>(index)]; }
const DriverListEntry& entryOf(Instance index) { return DriverList[static_cast<std::size_t>(index)]; }
bool isInstalled(Instance index) { return stateOf(index).state == kDriverInstalled; }

// An entry without a table of its own stands for the display driver. The answer is null until the
// graphics layer has handed its table over, so callers check it before use; tickSlot relies on
// that check having been made.
const DriverTable* tableOf(const DriverListEntry& entry) {
    return entry.table != nullptr ? entry.table : displayDriver;
}

Method tickSlot(const DriverListEntry& entry) { return driverSlot(*tableOf(entry), DriverOperation::tick); }

Result startTickTimer(const DriverListEntry& entry) {
    if (!sys.timerListInstalled) {
        const Result installed = agency_install(kTimerList, kNoArgument);
        // The timer list is shared with other users of Agency, so finding it already installed
        // counts as success. The flag then spares later drivers the attempt.
        if (installed != kDone && installed != AgencyCode::listInstalled) return installed;
        sys.timerListInstalled = true;
    }
    AgencyTimerRequest request{entry.tickPeriod, TimerKind::periodicCall, tickSlot(entry), kWholeModule,
                               kNoArgument};
    return agency_setTime(kTimerList, argumentOf(&request));
}

Result installDriver(Instance index) {
    const DriverListEntry& entry = entryOf(index);
    const DriverTable* table = tableOf(entry);
    if (table == nullptr) return SystemCode::installIndex;
    if (isInstalled(index)) return SystemCode::alreadyInstalled;
    // The driver receives the address of this copy, and the value is read back into the state
    // afterwards, so an index the driver writes there is the one recorded.
    std::int16_t listIndex = index;
    const Result initialised = callDriver(*table, DriverOperation::initDriver, kWholeModule, argumentOf(&listIndex));
    if (initialised != kDone) return initialised;
    DriverState& state = stateOf(index);
    state.index = listIndex;
    state.tickInstance = kWholeModule;
    state.tick = kNoTickTimer;
    if (entry.tickPeriod != 0) {
        if (const Result failure = startTickTimer(entry); isFailure(failure)) return failure;
        // Anything but kNoTickTimer tells removeDriver that a timer is running. With the present
        // list only the front-panel driver, period 5, gets here.
        state.tick = 0;
    }
    // Set last: when initDriver or the timer fails, the driver still counts as not installed.
    state.state = kDriverInstalled;
    return kDone;
}

bool isNotAbsent(const DriverListEntry& entry) { return entry.presence != kDriverAbsent; }
bool isPresent(const DriverListEntry& entry) { return entry.presence == kDriverPresent; }

// Installs every driver of the list that is wanted, part of this build and
// not installed yet; the first failure ends it.
Result installAll(bool (*wanted)(const DriverListEntry&)) {
    for (Instance index = 0; index < static_cast<Instance>(kDriverListEntries); ++index) {
        const DriverListEntry& entry = entryOf(index);
        // Skipping installed drivers makes a repeated call harmless, where installDriver would
        // answer alreadyInstalled. Drivers installed before a failure stay installed.
        if (!wanted(entry) || tableOf(entry) == nullptr || isInstalled(index)) continue;
        if (const Result failure = installDriver(index); failure != kDone) return failure;
    }
    return kDone;
}

Result removeDriver(Instance index) {
    if (!isInstalled(index)) return SystemCode::notInstalled;
    DriverState& state = stateOf(index);
    if (state.tick != kNoTickTimer) {
        // The key must name the same method, instance and argument as the request in
        // startTickTimer, or Agency could not find the timer. If removal fails, the driver stays
        // marked as installed.
        AgencyTimerKey key{tickSlot(entryOf(index)), kWholeModule, kNoArgument};
        if (const Result failure = agency_removeTime(kTimerList, argumentOf(&key)); isFailure(failure)) return failure;
    }
    state.state = 0;
    return kDone;
}

Result install(Instance instance) {
    if (!isInitialised()) return SystemCode::installNotInitialised;
    // The two group calls differ only for an entry that is neither absent nor present. In the list
    // as it stands both choose indexes 1, 2, 5 and 9.
    if (instance == kAllFittedDrivers) return installAll(isNotAbsent);
    if (instance == kAllPresentDrivers) return installAll(isPresent);
    return isIndex(instance) ? installDriver(instance) : Result{SystemCode::installIndex};
}

Result remove(Instance instance) {
    if (!isInitialised()) return SystemCode::removeNotInitialised;
    if (instance != kWholeModule) {
        return isIndex(instance) ? removeDriver(instance) : Result{SystemCode::removeIndex};
    }
    for (Instance index = 0; index < static_cast<Instance>(kDriverListEntries); ++index) {
        // Drivers that are not installed are passed over here, while naming one by its index
        // answers notInstalled.
        if (!isInstalled(index)) continue;
        if (const Result failure = removeDriver(index); failure != kDone) return failure;
    }
    return kDone;
}

Result checkListCall(Instance instance, Argument argument, Result notInitialised, Result badInstance,
                     Result badArgument) {
    if (!isInitialised()) return notInitialised;
    if (instance != kWholeModule) return badInstance;
    return argument == kNoArgument ? kDone : badArgument;
}

// A step that answers below 100 has done its work: only a failure stops the
// start-up.
Result runStartup() {
    for (const ListStep& step : sys.startup) {
        const Result result = step.method(kWholeModule, kNoArgument);
        if (isFailure(result)) return result;
    }
    return kDone;
}

// The Timer would go on ticking into queue 16 while the framework shuts
// down: framework time stops before the shutdown list runs.
void stopFrameworkTime() {
    if (!isInstalled(kTimerIndex)) return;
    // This goes straight to the driver's table and leaves its state as installed, so a later
    // System - Remove still clears the mark.
    callDriver(*entryOf(kTimerIndex).table, DriverOperation::remove, kWholeModule, kNoArgument);
}

// What reaches the loop's queues once the loop has ended (a tick, the
// front-panel controller's answer to a setting the stop changed, which comes
// in its own time until the front panel's driver is removed) is for a loop
// that no longer runs, and the Dispatcher does not remove an association
// whose queue holds an entry. So those entries are dropped before every step
// of the shutdown list: before the step that removes the associations, the
// steps before it have removed the drivers that post them.
void dropLateEntries() {
    for (const Association& association : Associations) {
        if (!queue_isInstalled(association.queue)) continue;
        QueueEntry entry = 0;
        while (queue_accept(association.queue, argumentOf(&entry)) == kHandedBack) {
            // An entry of a message queue stands for a message block that the receiver has to
            // free; entries of other queues own nothing and are simply dropped.
            if (QueueDefinitions[static_cast<std::size_t>(association.queue)].kind == kMessageQueue) {
                freeMessage(entry);
            }
        }
    }
}

Result runShutdown() {
    stopFrameworkTime();
    Result first = kDone;
    for (const ListStep& step : sys.shutdown) {
        dropLateEntries();
        const Result result = step.method(kWholeModule, kNoArgument);
        // No result stops the list, so later modules are still removed after a failure. Answers of
        // 0, 1313, 4414 give 1313; an answer below 1000 is not kept.
        if (result >= 1000 && first == kDone) first = result;
    }
    return first;
}

// The position is the method number: 0 to 4 are the real methods, and the six slots from 5 to 10
// answer noOperation.
constexpr std::array<Method, 11> systemSlots{system_init,  system_install, system_remove, system_startup,
                                             system_shutdown, system_error, system_error,  system_error,
                                             system_error, system_error,   system_error};

}  // namespace

const ModuleDescriptor systemDescriptor = describeModule(kSpecialModuleKind, kAllMethodsLocked, systemSlots);

// The index is not checked; it must be below kDriverListEntries.
const DriverState& driverState(std::size_t index) { return sys.drivers[index]; }

void system_useDisplayDriver(const DriverTable* table) { displayDriver = table; }

const DriverTable* system_displayDriver() { return displayDriver; }

// Only views are stored, so the arrays behind them must outlive their use. Init does not bring the
// default lists back.
void system_useLists(std::span<const ListStep> startup, std::span<const ListStep> shutdown) {
    sys.startup = startup;
    sys.shutdown = shutdown;
}

Result system_init(Instance instance, Argument argument) {
    const OperationName name{kSource, "System - Init"};
    // Cleared before anything can fail, so a refused or failed Init leaves System uninitialised
    // even if an earlier one had succeeded.
    sys.installed = 0;
    if (instance != kWholeModule) return report(SystemCode::initInstance, name, instance, argument);
    for (DriverState& state : sys.drivers) state.state = 0;
    for (const Method clientInit : ClientList) {
        if (const Result failure = clientInit(kWholeModule, kNoArgument); isFailure(failure)) {
            return report(failure, name, instance, argument);
        }
    }
    attachTimerDriver(entryOf(kTimerIndex).table);
    // Makes the next driver with a tick period install the timer list again.
    sys.timerListInstalled = false;
    sys.installed = -1;
    return kDone;
}

Result system_install(Instance instance, Argument argument) {
    return report(install(instance), {kSource, "System - Install"}, instance, argument);
}

Result system_remove(Instance instance, Argument argument) {
    return report(remove(instance), {kSource, "System - Remove"}, instance, argument);
}

Result system_startup(Instance instance, Argument argument) {
    // The list runs only if this check answers kDone; otherwise its code is the result and no step
    // is called.
    const Result checked = checkListCall(instance, argument, SystemCode::startupNotInitialised,
                                         SystemCode::startupInstance, SystemCode::startupArgument);
    return report(checked != kDone ? checked : runStartup(), {kSource, "System - Startup"}, instance, argument);
}

Result system_shutdown(Instance instance, Argument argument) {
    const Result checked = checkListCall(instance, argument, SystemCode::shutdownNotInitialised,
                                         SystemCode::shutdownInstance, SystemCode::shutdownArgument);
    return report(checked != kDone ? checked : runShutdown(), {kSource, "System - Shutdown"}, instance, argument);
}

Result system_error(Instance instance, Argument argument) {
    return report(SystemCode::noOperation, {kSource, "System - Error"}, instance, argument);
}

}  // namespace kernel
