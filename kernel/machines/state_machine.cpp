/*
 * Drives a StateRecord through a StateTable. machine_enter applies an outside input to a resting
 * record, then runs the action of each state reached until the record rests, an action answers
 * later or an error occurs. The actions move the same record on through machine_recognize, so the
 * loop reads it again after every call. machine_init checks a table once; later calls check the
 * record and input but rely on the table's counts and row layout.
 */
#include "kernel/machines/state_machine.h"

namespace kernel {
namespace {

constexpr const char* kSource = "MACHINE";
constexpr OperationName kInitName{kSource, "Machine - Init"};
constexpr OperationName kRecognizeName{kSource, "Machine - Recognize"};
constexpr OperationName kEnterName{kSource, "Machine - Enter"};
constexpr OperationName kReturnName{kSource, "Machine - Return"};

constexpr std::uint16_t kStateBits = 0x7FFF;

// Adds as unsigned so that large counts do not wrap: 40000 + 30000 gives 70000, not 4464.
unsigned stateCount(const StateTable& table) { return unsigned{table.count1} + table.count2; }

bool isWaiting(const StateTable& table, std::uint16_t state) {
    return table.actions[state] == kWaitingState;
}

// Separates real targets from the special codes 0x7FFB to 0x7FFF. Codes with the remember bit lie
// above that range and count as states: 0x8003 means state 3.
bool isStateCode(std::uint16_t code) {
    return code < NextState::refused || code > NextState::ignoreToo;
}

// The checks that recognize and enter share: both states in range and the
// input within the current row's inputs.
Result checkRecord(const StateTable& table, const StateRecord& record, std::uint8_t input) {
    // Must come before the row lookup, which indexes the table by this state.
    if (record.current >= stateCount(table)) {
        return MachineCode::currentOutOfRange;
    }
    if (record.remembered >= stateCount(table)) {
        return MachineCode::rememberedOutOfRange;
    }
    if (input >= machine_rowAddress(table, record.current).inputs) {
        return MachineCode::inputOutOfRange;
    }
    return kDone;
}

// One move by the code of `input` in the current row. `repeated` is set
// while the input is applied again after a move back: a table must not send
// it back a second time, and such a table is refused here instead of
// looping for ever.
Result stepOnce(const StateTable& table, StateRecord& record, std::uint8_t input, bool repeated) {
    const StateRow row = machine_rowAddress(table, record.current);
    // The row kind of a state reached by a move back may have fewer inputs.
    if (input >= row.inputs) {
        return MachineCode::inputOutOfRange;
    }
    const std::uint16_t code = row.nextStates[input];
    switch (code) {
    case NextState::refused:
        return MachineCode::inputRefused;
    case NextState::backAndRepeat:
        if (repeated) {
            return MachineCode::inputRefused;
        }
        // The record has already moved back when the input is repeated, so it stays in the
        // remembered state even if the repeat fails.
        record.current = record.remembered;
        return stepOnce(table, record, input, true);
    case NextState::back:
        record.current = record.remembered;
        return kHandedBack;
    case NextState::ignore:
    // The record stays as it is, yet the step counts as done. When an action's own result is
    // ignored this way, machine_enter runs that same action again.
    case NextState::ignoreToo:
        return kHandedBack;
    default:
        break;
    }
    // Has to happen before `current` changes. In state 2, code 0x8005 sets `remembered` to 2 and
    // `current` to 5.
    if ((code & NextState::remember) != 0) {
        record.remembered = record.current;
    }
    record.current = static_cast<std::uint16_t>(code & kStateBits);
    // The new state is already stored when this check fails, so the record is then unusable until
    // it is reset.
    if (record.current >= stateCount(table)) {
        return MachineCode::nextStateOutOfRange;
    }
    return kHandedBack;
}

Result checkCounts(const StateTable& table) {
    if (table.count1 == 0 || table.count2 == 0 || stateCount(table) > kMaximumStates) {
        return MachineCode::badStateCounts;
    }
    const auto validInputs = [](std::uint8_t inputs) { return inputs >= 1 && inputs <= kMaximumInputs; };
    if (!validInputs(table.inputs1) || !validInputs(table.inputs2)) {
        return MachineCode::badInputCounts;
    }
    // The range check comes first because isWaiting reads the action at this index.
    if (table.startState >= stateCount(table)) {
        return MachineCode::startStateOutOfRange;
    }
    if (!isWaiting(table, table.startState)) {
        return MachineCode::startStateHasAction;
    }
    return kDone;
}

Result checkNextStates(const StateTable& table) {
    for (unsigned state = 0; state < stateCount(table); ++state) {
        const StateRow row = machine_rowAddress(table, static_cast<std::uint16_t>(state));
        for (unsigned input = 0; input < row.inputs; ++input) {
            const std::uint16_t code = row.nextStates[input];
            // The remember bit is masked off before the comparison, and special codes are skipped
            // because they name no state.
            if (isStateCode(code) && (code & kStateBits) >= stateCount(table)) {
                return MachineCode::nextStateOutOfRange;
            }
        }
    }
    return kDone;
}

// The current state must be in range and not waiting, since a waiting state has a null action.
Result callAction(const StateTable& table, const StateRecord& record, const MachineContext& context,
                  Argument argument) {
    const MachineContext copy = context;
    return table.actions[record.current](&copy, argument);
}

}  // namespace

// `state` must be in range; nothing is checked here. With 3 states of 4 inputs followed by states
// of 2 inputs, the row of state 4 starts at 3 * 4 + (4 - 3) * 2 = 14.
StateRow machine_rowAddress(const StateTable& table, std::uint16_t state) {
    const unsigned rowSize1 = table.inputs1;
    if (state < table.count1) {
        return StateRow{table.actions[state], table.nextStates + state * rowSize1, table.inputs1};
    }
    const unsigned offset = table.count1 * rowSize1 + (state - table.count1) * unsigned{table.inputs2};
    return StateRow{table.actions[state], table.nextStates + offset, table.inputs2};
}

Result machine_init(const StateTable& table) {
    Result result = checkCounts(table);
    // The walk over the rows depends on the counts, so it runs only after they have passed.
    if (result == kDone) {
        result = checkNextStates(table);
    }
    return report(result, kInitName, kWholeModule, argumentOf(&table));
}

Result machine_reset(const StateTable& table, StateRecord& record) {
    // With both states at the start, a move back before anything was remembered leads to the start
    // state.
    record.remembered = table.startState;
    record.current = table.startState;
    return kDone;
}

Result machine_getState(const StateRecord& record, std::uint16_t& current, std::uint16_t& remembered) {
    current = record.current;
    remembered = record.remembered;
    // Success is kHandedBack here, not kDone.
    return kHandedBack;
}

// Does not check the record or report errors: `current` must already be in range, and success is
// kHandedBack.
Result machine_step(const StateTable& table, StateRecord& record, std::uint8_t input) {
    return stepOnce(table, record, input, false);
}

// Called by a running action to turn its outcome into a move. It only changes the record; the loop
// in machine_enter runs the next action. An action that returns this kDone as its own answer makes
// the next action receive kNoArgument.
Result machine_recognize(const StateTable& table, StateRecord& record, std::uint8_t input) {
    Result result = checkRecord(table, record, input);
    if (result == kDone && isWaiting(table, record.current)) {
        result = MachineCode::recognizeWhileResting;
    }
    if (result == kDone) {
        result = machine_step(table, record, input);
        if (result == kHandedBack) {
            return kDone;
        }
    }
    return report(result, kRecognizeName, kWholeModule, input);
}

Result machine_enter(const StateTable& table, StateRecord& record, std::uint8_t input,
                     const MachineContext& context, Argument argument) {
    Result result = checkRecord(table, record, input);
    // An input is accepted only at rest, so an action cannot enter another one on its own record
    // while it stands in an action state.
    if (result == kDone && !isWaiting(table, record.current)) {
        result = MachineCode::enterWhileRunning;
    }
    if (result == kDone) {
        result = machine_step(table, record, input);
    }
    if (result != kHandedBack) {
        return report(result, kEnterName, kWholeModule, input);
    }
    // The move led straight to a waiting state, or the input was ignored, so there is no action to
    // run.
    if (isWaiting(table, record.current)) {
        return kDone;
    }
    Argument actionArgument = argument;
    // Nothing here advances the record. An action that answers kDone or kHandedBack without moving
    // it is called again.
    for (;;) {
        result = callAction(table, record, context, actionArgument);
        // An action that ignored a failed move may have left the record
        // outside the table.
        if (record.current >= stateCount(table)) {
            return report(MachineCode::currentOutOfRange, kEnterName, kWholeModule, input);
        }
        const bool resting = isWaiting(table, record.current);
        // Work that answers later needs a resting machine, because the later event arrives through
        // machine_enter, which refuses a record in an action state.
        if (result == kGoesOnLater || result == kAnswerFollows) {
            return resting ? result
                           : report(MachineCode::laterInActionState, kEnterName, kWholeModule, input);
        }
        if (result != kDone && result != kHandedBack) {
            return report(result, kEnterName, kWholeModule, input);
        }
        if (resting) {
            return result;
        }
        // Chosen afresh each round from the latest answer, so the caller's argument can come back
        // after an action that received kNoArgument.
        actionArgument = result == kHandedBack ? argument : kNoArgument;
    }
}

// Runs the action of the current state exactly once. Unlike machine_enter, it neither applies an
// input nor goes on to the action of a state reached by that call.
Result machine_return(const StateTable& table, StateRecord& record, const MachineContext& context,
                      Argument argument) {
    Result result = kDone;
    if (record.remembered >= stateCount(table)) {
        result = MachineCode::rememberedOutOfRange;
    } else if (record.current >= stateCount(table)) {
        result = MachineCode::currentOutOfRange;
    } else if (isWaiting(table, record.current)) {
        result = MachineCode::recognizeWhileResting;
    } else {
        result = callAction(table, record, context, argument);
    }
    return report(result, kReturnName, kWholeModule, argumentOf(&context));
}

}  // namespace kernel
