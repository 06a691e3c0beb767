/*
 * Drives a small table-driven state machine and checks its states, its answers and the error
 * labels it stores. The constant action table names plain functions that forward to closures in a
 * global array, so each test decides at run time what an action does. An action moves the machine
 * itself by recognizing a result, and its answer then decides whether the run goes on or ends. The
 * fixture initializes the return handling, checks the table and resets the record before a test
 * enters its first input.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "kernel/core/error_store.h"
#include "kernel/machines/state_machine.h"
#include "platform/ose/ose_host.h"

namespace kernel {
namespace {

// States 0 to 2 wait for events 0 to 2; states 3 to 5 run actions A, B and
// C and take their results 0 and 1.
constexpr std::uint16_t kRefused = NextState::refused;
// Returns to the remembered state and applies the same input there, within the same enter.
constexpr std::uint16_t kBackAndRepeat = NextState::backAndRepeat;
constexpr std::uint16_t kBack = NextState::back;
// The input is accepted with kDone and the state stays, whereas a refused input answers an error.
constexpr std::uint16_t kIgnore = NextState::ignore;
// A flag joined by OR to the target state: the state being left becomes the one that a later move
// back returns to.
constexpr std::uint16_t kRemember = NextState::remember;

using Script = std::function<Result(const MachineContext&, Argument)>;
// Global because the actions in the table are plain functions, which cannot capture a fixture.
std::array<Script, 3> scripts;

// An empty slot throws std::bad_function_call when called, so a test must fill the slot of each
// action it reaches.
template <std::size_t N>
Result scripted(const MachineContext* context, Argument argument) {
    return scripts[N](*context, argument);
}

constexpr std::array<MachineAction, 6> kActions{kWaitingState, kWaitingState, kWaitingState,
                                                scripted<0>,   scripted<1>,   scripted<2>};
// A row of three inputs per waiting state, then a row of two results per action state. State 2
// with input 2 is entry 2 * 3 + 2 = 8, which holds 5; state 4 with result 1 is entry 9 + 1 * 2 + 1
// = 12, which holds 2.
constexpr std::array<std::uint16_t, 15> kNextStates{
    3,              kRemember | 1, kRefused,  // 0: start
    kBackAndRepeat, kBack,         kIgnore,   // 1: reached with the start state remembered
    4,              0,             5,         // 2
    2,              4,                        // 3: A
    0,              2,                        // 4: B
    2,              kRefused,                 // 5: C
};
// Start state, inputs per waiting state, waiting states, results per action state, action states:
// 3 * 3 + 3 * 2 gives the 15 entries.
constexpr StateTable kTable{0, 3, 3, 2, 3, kActions.data(), kNextStates.data()};

class MachineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(returns_init(kWholeModule, kNoArgument), kDone);
        // Closures left by an earlier test may hold the address of a fixture that is gone.
        scripts = {};
        ASSERT_EQ(machine_init(kTable), kDone);
        machine_reset(kTable, record);
    }

    Result enter(std::uint8_t input, Argument argument = 77) {
        return machine_enter(kTable, record, input, context, argument);
    }

    // An action that notes its argument, moves the machine by `result` and
    // answers `answer`.
    Script moving(std::string name, std::uint8_t result, Result answer) {
        return [this, name, result, answer](const MachineContext&, Argument argument) {
            notes.push_back(name + ":" + std::to_string(argument));
            // A failed move is answered in place of `answer`, so that it shows up in the test's
            // expectation.
            const Result moved = machine_recognize(kTable, record, result);
            return moved == kDone ? answer : moved;
        };
    }

    std::uint16_t current() const { return record.current; }
    std::uint16_t remembered() const { return record.remembered; }

    static std::string lastLabel() {
        const ErrorStore& store = errorStore();
        // The newest entry lies just before writeIndex; adding the slot count first lets index 0
        // step back to the last slot.
        return store.entries[(store.writeIndex + kErrorStoreSlots - 1) % kErrorStoreSlots].label.data();
    }

    // The error store takes the interrupt lock of the kernel stand-in.
    ose::host::Kernel kernel{{.clock = ose::host::ClockMode::fast}};
    StateRecord record{};
    MachineContext context{5, 0, 0};
    std::vector<std::string> notes;
};

TEST_F(MachineTest, RememberingMoveAndMoveBack) {
    EXPECT_EQ(enter(1), kDone);
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(remembered(), 0);
    EXPECT_EQ(enter(1), kDone);
    EXPECT_EQ(current(), 0);
}

TEST_F(MachineTest, MoveBackAndRepeatAppliesTheInputInTheRememberedState) {
    scripts[0] = moving("A", 0, kHandedBack);
    enter(1);
    // Input 0 in state 1 goes back to state 0 and is applied again there, which leads to state 3
    // and runs A; its result 0 rests the machine in state 2.
    EXPECT_EQ(enter(0), kHandedBack);
    EXPECT_EQ(notes, (std::vector<std::string>{"A:77"}));
    EXPECT_EQ(current(), 2);
}

TEST_F(MachineTest, ActionsPassTheCallersArgumentOnlyAfterAnAnswerOfOne) {
    scripts[0] = moving("A", 1, kDone);
    scripts[1] = moving("B", 1, kHandedBack);
    scripts[2] = moving("C", 0, kHandedBack);
    EXPECT_EQ(enter(0), kHandedBack);
    EXPECT_EQ(current(), 2);
    EXPECT_EQ(enter(2), kHandedBack);
    // A answered kDone, so B gets -1 in place of 77. C is the first action of a new enter and gets
    // that call's argument.
    EXPECT_EQ(notes, (std::vector<std::string>{"A:77", "B:-1", "C:77"}));
}

TEST_F(MachineTest, ActionsWorkOnACopyOfTheContext) {
    scripts[0] = [this](const MachineContext& copy, Argument) {
        EXPECT_NE(&copy, &context);
        EXPECT_EQ(copy.instance, 5);
        return machine_recognize(kTable, record, 0) == kDone ? kHandedBack : Result{999};
    };
    EXPECT_EQ(enter(0), kHandedBack);
}

TEST_F(MachineTest, MachineCanBeEnteredAgainFromInsideItsOwnActionOnceItRests) {
    scripts[0] = [this](const MachineContext&, Argument) {
        // The machine still stands in action state 3 until the move below, so it takes no input.
        EXPECT_EQ(enter(1), MachineCode::enterWhileRunning);
        machine_recognize(kTable, record, 0);
        notes.push_back("A");
        // From state 2, input 0 runs B with 5, and B's result 0 leads to state 0, where the outer
        // run ends too.
        return enter(0, 5);
    };
    scripts[1] = moving("B", 0, kDone);
    EXPECT_EQ(enter(0), kDone);
    EXPECT_EQ(notes, (std::vector<std::string>{"A", "B:5"}));
    EXPECT_EQ(current(), 0);
}

TEST_F(MachineTest, LaterAnswerEndsTheRunInAWaitingStateOnly) {
    scripts[0] = moving("A", 0, kAnswerFollows);
    EXPECT_EQ(enter(0), kAnswerFollows);
    EXPECT_EQ(current(), 2);

    // This action does not move, so the machine is still in action state 4 when it puts its answer
    // off.
    scripts[1] = [](const MachineContext&, Argument) { return kGoesOnLater; };
    EXPECT_EQ(enter(0), MachineCode::laterInActionState);
    EXPECT_EQ(current(), 4);
}

TEST_F(MachineTest, FailingActionEndsTheRunWithItsAnswer) {
    scripts[0] = [](const MachineContext&, Argument) { return Result{2345}; };
    EXPECT_EQ(enter(0), 2345);
    EXPECT_EQ(lastLabel(), "Machine - Enter");
}

TEST_F(MachineTest, RefusedMisplacedAndUnknownInputs) {
    EXPECT_EQ(enter(2), MachineCode::inputRefused);
    EXPECT_EQ(lastLabel(), "Machine - Enter");
    EXPECT_EQ(enter(3), MachineCode::inputOutOfRange);
    EXPECT_EQ(machine_recognize(kTable, record, 0), MachineCode::recognizeWhileResting);
    EXPECT_EQ(lastLabel(), "Machine - Recognize");
    enter(1);
    EXPECT_EQ(enter(2), kDone) << "ignored";
    EXPECT_EQ(current(), 1);
}

TEST_F(MachineTest, InputRefusedWhenAMoveBackWouldRepeatForEver) {
    static constexpr std::array<MachineAction, 3> actions{kWaitingState, kWaitingState, kWaitingState};
    static constexpr std::array<std::uint16_t, 3> next{kRemember | 1, kBackAndRepeat, 0};
    static constexpr StateTable looping{0, 1, 2, 1, 1, actions.data(), next.data()};
    ASSERT_EQ(machine_init(looping), kDone);
    StateRecord state{};
    machine_reset(looping, state);
    machine_enter(looping, state, 0, context, 0);
    // State 1 now remembers itself, so going back and repeating would look up the same entry
    // without end.
    state.remembered = 1;
    EXPECT_EQ(machine_enter(looping, state, 0, context, 0), MachineCode::inputRefused);
}

TEST_F(MachineTest, ReturnRunsTheCurrentActionOnce) {
    EXPECT_EQ(machine_return(kTable, record, context, 1), MachineCode::recognizeWhileResting);
    scripts[0] = [](const MachineContext&, Argument argument) { return static_cast<Result>(argument); };
    // Set by hand because machine_return takes no input: it runs the action of the state the
    // record already stands in.
    record.current = 3;
    EXPECT_EQ(machine_return(kTable, record, context, 9), 9);
}

TEST_F(MachineTest, InitRefusesUnsoundTables) {
    struct Case {
        StateTable table;
        Result expected;
    };
    // The last table counts only two action states, so valid states end at 4 and the 5 in the row
    // of state 2 points outside.
    const Case cases[] = {
        {{0, 3, 0, 2, 3, kActions.data(), kNextStates.data()}, MachineCode::badStateCounts},
        {{0, 3, 3, 2, 0, kActions.data(), kNextStates.data()}, MachineCode::badStateCounts},
        {{0, 3, 10921, 2, 1, kActions.data(), kNextStates.data()}, MachineCode::badStateCounts},
        {{0, 0, 3, 2, 3, kActions.data(), kNextStates.data()}, MachineCode::badInputCounts},
        {{0, 3, 3, 65, 3, kActions.data(), kNextStates.data()}, MachineCode::badInputCounts},
        {{6, 3, 3, 2, 3, kActions.data(), kNextStates.data()}, MachineCode::startStateOutOfRange},
        {{3, 3, 3, 2, 3, kActions.data(), kNextStates.data()}, MachineCode::startStateHasAction},
        {{0, 3, 3, 2, 2, kActions.data(), kNextStates.data()}, MachineCode::nextStateOutOfRange},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(machine_init(c.table), c.expected);
    }
    EXPECT_EQ(lastLabel(), "Machine - Init");
}

}  // namespace
}  // namespace kernel
