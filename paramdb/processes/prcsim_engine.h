#pragma once
// Inside the process engine: its module-wide state and the steps that its
// operations share (running a body, ending a process with a system error,
// the checks of instances and states).

#include <cstdint>

#include "kernel/core/framework_call.h"
#include "paramdb/processes/prcsim.h"

namespace paramdb::engine {

// The process whose body runs now.
struct ProcessContext {
    std::int16_t process;  // kNoInstance: no body runs
    const ProcessDescriptor* descriptor;
    ProcessState* state;
};

struct PrcsimGlobals {
    std::int16_t initialised;      // -1 after prcsim_init
    std::int16_t currentInstance;  // the process most recently named to an operation
    std::int16_t granulationHead;  // kNoInstance: the list is empty
    std::int16_t granulationTail;
    bool granulationMessageQueued;
    ProcessContext current;
};

extern PrcsimGlobals globals;

inline constexpr std::int16_t kNoProcess = kNoInstance;

// The installed word of a process state.
inline constexpr std::int16_t kInstalled = -1;
inline constexpr std::int16_t kNotInstalled = 0;

// Resume reasons.
namespace Reason {
inline constexpr std::uint32_t idle = 0;
inline constexpr std::uint32_t granulated = 1;
inline constexpr std::uint32_t afterGranulation = 2;
inline constexpr std::uint32_t waiting = 3;
inline constexpr std::uint32_t afterWait = 4;
inline constexpr std::uint32_t suspended = 5;
inline constexpr std::uint32_t afterResume = 6;
inline constexpr std::uint32_t waitingForSubProcess = 7;
inline constexpr std::uint32_t afterSubProcess = 8;
}  // namespace Reason

// A process parks only from its first call or from being called again.
constexpr bool mayPark(std::uint32_t reason) { return reason % 2 == 0 && reason <= Reason::afterSubProcess; }
constexpr bool isParked(std::uint32_t reason) { return reason % 2 == 1; }

ProcessState& stateOf(std::int16_t process);
const ProcessDescriptor& descriptorOf(std::int16_t process);
BodyRoutine bodyOf(std::int16_t process);

constexpr kernel::OperationName named(const char* label) { return {kPrcsimSource, label}; }

// A body's answer; `endedBySystemError` when the body failed and the
// process was ended with a system error, whose routine's answer `answer`
// then is (0, 1 with a condition result of 0 written, or 8611).
struct BodyOutcome {
    kernel::Result answer;
    bool endedBySystemError;
};

// Runs the body of a process with its event, control, settings and scratch
// area, with the process as the current context.
BodyOutcome runBody(std::int16_t process);

// Ends the event of a process after a failure: the store is told of the
// error as a system error of the event's parameter, and whoever waits for
// the event is answered. Answers 1 when a condition result of 0 was
// written, 0 otherwise, or 8611 when the routine failed.
kernel::Result endWithSystemError(std::int16_t process, kernel::Result code);

// The check that every operation starts with; 8626 before prcsim_init.
kernel::Result checkInitialised();

// The process an instance names: -1 the current instance; any other
// instance becomes the current instance.
std::int16_t processNamedBy(kernel::Instance instance);

// The check every library routine makes on the current context: a body
// runs (8600) and its process is installed (8606).
kernel::Result checkCurrentProcess();

// The library routines that park the current process also need it in a
// state from which it may park (8612).
kernel::Result checkCurrentMayPark();

}  // namespace paramdb::engine
