#pragma once
// Machine: the table-driven state-machine engine of the user interface.
//
// A machine rests in waiting states (states without an action) until an
// outside event is entered. The engine then runs the actions of the states
// it passes through; each action feeds its own outcome back with
// machine_recognize, until the machine rests again. Groupings, softkeys,
// notices and the editors keep their behaviour as a StateTable in ROM and
// one StateRecord per running instance in RAM.
//
// Machine is a plain library: no module number, no state of its own, called
// directly.

#include <cstdint>

#include "kernel/core/framework_call.h"

namespace kernel {

// The caller's record that every action receives a fresh copy of, so that
// an action cannot change the caller's own record through it.
struct MachineContext {
    Instance instance;
    std::intptr_t data;
    std::intptr_t moreData;
};

// An action answers 1 (go on; the next action gets the caller's argument),
// 0 (go on; the next action gets -1), 4 or 6 (work started that answers
// later; the machine now waits), or an error code.
using MachineAction = Result (*)(const MachineContext* context, Argument argument);
// The action of a waiting state.
inline const MachineAction kWaitingState = nullptr;

// The two row kinds differ only in their number of inputs: tables use the
// first for states that wait for outside events and the second for action
// states that receive action results. States 0 to count1 - 1 are of the
// first kind, the rest of the second.
struct StateTable {
    std::uint16_t startState;
    std::uint8_t inputs1;  // 1 to 64
    std::uint16_t count1;  // at least 1
    std::uint8_t inputs2;  // 1 to 64
    std::uint16_t count2;  // at least 1
    // One action per state, count1 + count2 of them.
    const MachineAction* actions;
    // The next-state codes of all rows: inputs1 per state of the first kind,
    // then inputs2 per state of the second kind.
    const std::uint16_t* nextStates;
};

inline constexpr std::uint16_t kMaximumStates = 10921;
inline constexpr std::uint8_t kMaximumInputs = 64;

// Next-state codes.
namespace NextState {
inline constexpr std::uint16_t refused = 0x7FFB;
inline constexpr std::uint16_t backAndRepeat = 0x7FFC;  // back to the remembered state, same input there
inline constexpr std::uint16_t back = 0x7FFD;           // back to the remembered state
inline constexpr std::uint16_t ignore = 0x7FFE;
inline constexpr std::uint16_t ignoreToo = 0x7FFF;
inline constexpr std::uint16_t remember = 0x8000;  // remember the current state, then go
}  // namespace NextState

struct StateRecord {
    std::uint16_t remembered;
    std::uint16_t current;
};

// One state's row: its action and its next-state code per input.
struct StateRow {
    MachineAction action;
    const std::uint16_t* nextStates;
    std::uint8_t inputs;
};

namespace MachineCode {
enum : Result {
    inputOutOfRange = 10800,
    rememberedOutOfRange = 10801,
    currentOutOfRange = 10802,
    enterWhileRunning = 10803,
    recognizeWhileResting = 10804,
    laterInActionState = 10805,
    nextStateOutOfRange = 10806,
    inputRefused = 10807,
    badStateCounts = 10808,
    badInputCounts = 10809,
    startStateOutOfRange = 10810,
    startStateHasAction = 10811,
};
}

Result machine_init(const StateTable& table);
Result machine_reset(const StateTable& table, StateRecord& record);
Result machine_getState(const StateRecord& record, std::uint16_t& current, std::uint16_t& remembered);
StateRow machine_rowAddress(const StateTable& table, std::uint16_t state);
Result machine_step(const StateTable& table, StateRecord& record, std::uint8_t input);
Result machine_recognize(const StateTable& table, StateRecord& record, std::uint8_t input);
Result machine_enter(const StateTable& table, StateRecord& record, std::uint8_t input,
                     const MachineContext& context, Argument argument);
Result machine_return(const StateTable& table, StateRecord& record, const MachineContext& context,
                      Argument argument);

}  // namespace kernel
