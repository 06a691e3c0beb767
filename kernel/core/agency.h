#pragma once
// Agency: the framework's clock and its place for deferred work.
//
// Timers (list 0) make calls after a number of 10 ms ticks, once or
// periodically. Work lists (1 to 18) hold macros: deferred calls that wait
// until someone makes them due and then run one step at a time in the
// dispatcher loop, in the order in which they became due, holding a lock on
// their dispatcher association until their last step has run. Recovery
// requests of Ram and Queue wait on work lists until their resource is back.
// Everything lives in one fixed pool of 100 entries.

#include <array>
#include <cstdint>

#include "kernel/drivers/driver_table.h"
#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"

namespace kernel {

inline constexpr std::size_t kAgencyEntries = 100;
inline constexpr std::size_t kAgencyLists = 19;
inline constexpr Instance kTimerList = 0;
// Instance of the timer methods that leaves periodic timers unaligned.
inline constexpr Instance kUnalignedTimers = -256;
// Periodic timers expire at tick counts that are multiples of this.
inline constexpr std::uint32_t kTimerAlignment = 20;

// Ticks since the Timer driver was installed, and microseconds since that
// tick (0 to 9999).
struct TimeStamp {
    std::uint32_t whole;
    std::uint16_t fraction;
};

// The owner of a macro: the requester of its association lock.
struct AgencyIdentity {
    std::uint8_t module;
    std::int16_t instance;
    std::uint8_t kind;
};
// Identity kinds named by the kernel's own requesters.
inline constexpr std::uint8_t kConsumerWait = 0;
inline constexpr std::uint8_t kProducerWait = 1;
inline constexpr std::uint8_t kMemoryWait = 2;
// The macro runs under the served association without taking a lock.
inline constexpr std::uint8_t kRunsUnlocked = 8;

struct AgencyWorkItem {
    Method handler;
    Instance instance;
    Argument argument;
    AgencyIdentity identity;  // filled in by Ram and Queue for their requests
};

// One step of work handed out by agency_workList.
struct AgencyWork {
    Instance association;
    Method handler;
    Instance instance;
    Argument argument;
};

enum class TimerKind : std::uint8_t {
    periodicPost = 0,  // calls queue_post/queue_jam with the argument's address
    singlePost = 1,
    periodicCall = 7,  // calls any routine; a message argument is copied per firing
    singleCall = 8,
};

struct AgencyTimerRequest {
    std::uint16_t period;  // ticks
    TimerKind kind;
    Method handler;
    Instance instance;
    Argument argument;
};

// Names a timer for agency_removeTime and agency_resetTime.
struct AgencyTimerKey {
    Method handler;
    Instance instance;
    Argument argument;
};

// Search of agency_getList. The filter names the fields that must match;
// the other fields receive the entry found.
struct AgencyQuery {
    std::uint8_t mode;    // kStartSearch or kContinueSearch
    std::uint8_t filter;  // kMatchHandler | kMatchInstance | kMatchArgument
    // Timer entries (list 0).
    TimerKind kind;
    std::uint16_t period;
    std::int32_t remaining;
    // Work entries.
    Instance association;
    std::int16_t stamp;
    AgencyIdentity identity;
    // Both.
    Method handler;
    Instance instance;
    Argument argument;
};
inline constexpr std::uint8_t kStartSearch = 5;
inline constexpr std::uint8_t kContinueSearch = 6;
inline constexpr std::uint8_t kMatchHandler = 0x01;
inline constexpr std::uint8_t kMatchInstance = 0x02;
inline constexpr std::uint8_t kMatchArgument = 0x04;

struct AgencyFinishRequest {
    Method handler;  // the macro's first entry
    Instance instance;
    Argument argument;
    std::uint8_t append;  // 1: append the step below to the macro
    Method appendHandler;
    Instance appendInstance;
    Argument appendArgument;
    std::uint8_t goesOn;  // written: 1 when the macro goes on with its next step
};

namespace AgencyCode {
enum : Result {
    notInitialised = 1702,
    badList = 1703,
    listInstalled = 1704,
    listNotEmpty = 1706,
    badInstance = 1707,
    timerInputFailed = 1712,
    listNotInstalled = 1713,
    noFreeEntry = 1714,
    lockRefused = 1715,
    finishOnEmptyList = 1716,
    noSuchMacro = 1717,
    unlockRefused = 1718,
    tickOnEmptyList = 1719,
    noWaitingMacro = 1720,
    noTimers = 1721,
    noSuchTimerToRemove = 1722,
    noTimersToReset = 1723,
    noSuchTimerToReset = 1724,
    noBlockForMessage = 1725,
    noOperation = 1726,
    searchContinuedWithList = 1727,
    timerInstallFailed = 1729,
    timerRemoveFailed = 1730,
    finishOfMacroBeingBuilt = 1732,
    badTimerInstance = 1733,
    listMinusOne = 1734,
    addWithInstance = 1735,
    finishWithoutArgument = 1736,
    finishOfDueStep = 1737,
    badTimerKind = 1739,
    notAQueueRoutine = 1741,
};
}

Result agency_init(Instance instance, Argument argument);
Result agency_install(Instance instance, Argument argument);
Result agency_remove(Instance instance, Argument argument);
Result agency_error(Instance instance, Argument argument);
Result agency_getTime(Instance instance, Argument argument);
Result agency_putList(Instance instance, Argument argument);
Result agency_addList(Instance instance, Argument argument);
Result agency_getList(Instance instance, Argument argument);
Result agency_finishMacro(Instance instance, Argument argument);
Result agency_tickList(Instance instance, Argument argument);
Result agency_workList(Instance instance, Argument argument);
Result agency_suspendList(Instance instance, Argument argument);
Result agency_setTime(Instance instance, Argument argument);
Result agency_removeTime(Instance instance, Argument argument);
Result agency_resetTime(Instance instance, Argument argument);
Result agency_tick(Instance instance, Argument argument);

// The coming ticks, from the next one on, at which no timer falls due but
// the one `besides` names: the ticks that bring the timers no work. None
// while the timer list is not installed.
std::uint64_t agency_quietTicks(const AgencyTimerKey& besides);

extern const ModuleDescriptor agencyDescriptor;

// The Timer driver that gives the Agency its time: installed with list 0,
// read by agency_getTime and agency_tick. Start-up names it before the
// Agency is installed.
void attachTimerDriver(const DriverTable* timer);

}  // namespace kernel
