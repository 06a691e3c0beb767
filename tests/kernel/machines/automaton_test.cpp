/*
 * Drives the automaton stacks with keys and checks which automaton takes each one. SetUp registers
 * the module, hands over a small definition table, then initialises and installs every automaton.
 * Tests push automata and send keys; the search starts at the top entry and moves down when an
 * automaton passes the key on. A transition that reaches the test method notes its instance and
 * value and answers 7, so a 7 from a key means the call was made.
 */
#include <string>
#include <vector>

#include "kernel/machines/automaton.h"
#include "tests/kernel/framework_fixture.h"

namespace kernel::testing {
namespace {

using Notes = std::vector<std::string>;

// Key groups used here: group 0 (slot 0, every index its own transition),
// group 1 (no automaton handles it) and group 3 (slot 1; index 0 is
// transition 0, index 4 transition 1, index 1 has none).
constexpr std::uint8_t kDigits = 0;
// Answered with kDone by the first active automaton, without being passed further down.
constexpr std::uint8_t kUnhandled = 1;
constexpr std::uint8_t kGroup3 = 3;

// SetUp installs the recording method under this identifier.
constexpr CallIdentifier kTestCall{kTestModule, 1};
// Takes the key without calling the test method, and shows the transition's value as a user error
// if it is 100 or more.
constexpr CallIdentifier kNopCall{kAutomatModule, 12};
// Hands the key on to the entry below, as if this automaton had not been there.
constexpr CallIdentifier kBackTrackCall{kAutomatModule, 13};

// Automaton 0 calls the test method with the digit's index as value, and
// consumes group-3 keys; automaton 1 passes digits on and shows user error
// 150 for group-3 index 4; automaton 2 handles nothing.
constexpr std::array<AutomatonTransition, 10> kDigitCalls{{{kTestCall, 10, 0}, {kTestCall, 10, 1}, {kTestCall, 10, 2},
                                                           {kTestCall, 10, 3}, {kTestCall, 10, 4}, {kTestCall, 10, 5},
                                                           {kTestCall, 10, 6}, {kTestCall, 10, 7}, {kTestCall, 10, 8},
                                                           {kTestCall, 10, 9}}};
// Value 0 is below 100, so the key disappears without a message.
constexpr std::array<AutomatonTransition, 1> kConsume{{{kNopCall, 0, 0}}};
constexpr std::array<AutomatonTransition, 1> kPassOn{{{kBackTrackCall, kSpecialInstance, 0}}};
// Key index 0 uses the first transition and calls instance 11 with value 30. Index 4 uses the
// second, whose 150 is shown as a user error.
constexpr std::array<AutomatonTransition, 3> kGroup3Calls{{{kTestCall, 11, 30}, {kNopCall, 0, 150}, {kNopCall, 0, 0}}};

// Every slot is first set to pass keys on, so a definition only has to name what it handles in
// slots 0 and 1.
constexpr AutomatonDefinition makeAutomaton(AutomatonDispatch digits, AutomatonDispatch group3) {
    AutomatonDefinition definition{};
    definition.fill(AutomatonDispatch{DispatchKind::passes, nullptr});
    definition[0] = digits;
    definition[1] = group3;
    return definition;
}

// With byIndex the key's index selects the transition, so the array must cover each transition the
// group can map to. With oneTransition every key of the slot shares the single element.
constexpr AutomatonDefinition kDigitAutomaton = makeAutomaton({DispatchKind::byIndex, kDigitCalls.data()},
                                                              {DispatchKind::oneTransition, kConsume.data()});
constexpr AutomatonDefinition kPassingAutomaton = makeAutomaton({DispatchKind::oneTransition, kPassOn.data()},
                                                                {DispatchKind::byIndex, kGroup3Calls.data()});
constexpr AutomatonDefinition kEmptyAutomaton =
    makeAutomaton({DispatchKind::passes, nullptr}, {DispatchKind::passes, nullptr});

// All entries start as the empty automaton, so any number in the table can be pushed; 2 and above
// simply pass every key on.
constexpr AutomatonDefinitionTable makeTable() {
    AutomatonDefinitionTable table{};
    table.fill(&kEmptyAutomaton);
    table[0] = &kDigitAutomaton;
    table[1] = &kPassingAutomaton;
    return table;
}
constexpr AutomatonDefinitionTable kDefinitions = makeTable();

class AutomatTest : public FrameworkTest {
protected:
    // The definitions are handed over before init and install. Installing with kWholeModule
    // installs all automata at once, which is why a later install of a single one is refused.
    void SetUp() override {
        FrameworkTest::SetUp();
        registerModule(kAutomatModule, &automatDescriptor);
        automat_useDefinitions(kDefinitions);
        ASSERT_EQ(automat_init(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(automat_install(kWholeModule, kNoArgument), kDone);
        method(1) = [this](Instance instance, Argument argument) {
            const auto& args = recordAt<const AutomatonCallArgs>(argument);
            notes.push_back(std::to_string(instance) + " value " + std::to_string(args.value));
            calls.push_back(args);
            return Result{7};
        };
    }

    void TearDown() override { registerModule(kAutomatModule, nullptr); }

    // A status of 0 lets the key go to the automata; the error statuses tested below come straight
    // back as the answer. The key code is only carried along, so tests can check that it arrives
    // unchanged.
    Result key(std::uint8_t group, std::uint16_t index, std::int16_t status = 0) {
        return inCall([=] {
            AutomatonKey pressed{0x1234, group, index, status};
            return automat_input(kSpecialInstance, argumentOf(&pressed));
        });
    }

    // Passing no change record gives a plain kDone. Tests that need the stack and entry call
    // automat_goSub with a record themselves.
    static Result push(Instance automaton) { return automat_goSub(automaton, kNoArgument); }

    // Keeps the complete arguments for checks on fields the short notes leave out.
    std::vector<AutomatonCallArgs> calls;
};

TEST_F(AutomatTest, TopAutomatonMakesTheCallWithTheKeyAndTheTransitionsValue) {
    push(2);
    push(0);
    EXPECT_EQ(key(kDigits, 7), 7);
    EXPECT_EQ(notes, (Notes{"10 value 7"}));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].none, kNone);
    EXPECT_EQ(calls[0].key.keyCode, 0x1234);
    EXPECT_EQ(calls[0].key.index, 7);
    EXPECT_EQ(calls[0].answer.answerRoutine, kNobodyAnswered);
    EXPECT_EQ(calls[0].mode, 3);
}

// Automaton 1 is on top and its digit transition tracks back, so the answer 7 can only come from
// automaton 0 below.
TEST_F(AutomatTest, BackTrackTransitionPassesTheKeyToTheEntryBelow) {
    push(0);
    push(1);
    EXPECT_EQ(key(kDigits, 3), 7);
    EXPECT_EQ(notes, (Notes{"10 value 3"}));
}

// The two automata pass the key in different ways, one by a back-track transition and one by
// having no handling at all. Both lead to the bottom of the stack and to a stored error.
TEST_F(AutomatTest, KeyThatEveryAutomatonPassesIsNotTaken) {
    push(1);
    push(2);
    EXPECT_EQ(key(kDigits, 3), AutomatCode::keyNotTaken);
    EXPECT_EQ(storedLabels().back(), "Automat - Input");
}

// Automaton 2 on top passes everything it is asked about, yet these keys end with kDone instead of
// keyNotTaken. A key without a transition is therefore settled before the search moves down.
TEST_F(AutomatTest, KeysWithoutTransitionAreDroppedByTheFirstActiveAutomaton) {
    push(0);
    push(2);
    EXPECT_EQ(key(kUnhandled, 0), kDone);
    EXPECT_EQ(key(kGroup3, 1), kDone) << "index 1 of group 3 maps to no transition";
    EXPECT_TRUE(notes.empty());
}

TEST_F(AutomatTest, DeactivatedTopLetsTheKeyReachTheAutomatonBelow) {
    AutomatonStackChange bottom{};
    automat_goSub(0, argumentOf(&bottom));
    AutomatonStackChange top{};
    automat_goSub(1, argumentOf(&top));
    ASSERT_EQ(key(kGroup3, 0), 7);
    EXPECT_EQ(notes, (Notes{"11 value 30"}));
    // The entry keeps its place on the stack and is merely skipped, so the same position can be
    // activated again afterwards. Deactivating it twice is refused.
    EXPECT_EQ(automat_deactivate(kSpecialInstance, automatonPosition(top.stack, top.entry)), kDone);
    EXPECT_EQ(key(kGroup3, 0), kDone) << "consumed by automaton 0";
    EXPECT_EQ(notes.size(), 1u);
    EXPECT_EQ(automat_deactivate(kSpecialInstance, automatonPosition(top.stack, top.entry)), AutomatCode::notActive);
    EXPECT_EQ(automat_activate(kSpecialInstance, automatonPosition(top.stack, top.entry)), kDone);
    EXPECT_EQ(key(kGroup3, 0), 7);
}

TEST_F(AutomatTest, NopShowsAValueOfAHundredOrMoreAsAUserError) {
    std::vector<std::int16_t> shown;
    // Stands in for the notice method that receives user errors and collects the numbers shown.
    probes[noticeProbe].methods[5] = [&shown](Instance instance, Argument argument) {
        EXPECT_EQ(instance, kSpecialInstance);
        const auto& request = recordAt<const UserErrorRequest>(argument);
        EXPECT_EQ(request.answer.answerRoutine, kNobodyAnswered);
        EXPECT_EQ(request.argumentMask, 0);
        shown.push_back(request.userError);
        return kDone;
    };
    push(1);
    EXPECT_EQ(key(kGroup3, 4), kDone);
    EXPECT_EQ(key(kGroup3, 5), kDone);
    EXPECT_EQ(shown, (std::vector<std::int16_t>{150}));
}

TEST_F(AutomatTest, ErrorStatusIsTheAnswerWithoutAskingAnyAutomaton) {
    push(0);
    // Automaton 0 would have answered 7 for this digit, so getting the status back shows it was
    // not asked.
    EXPECT_EQ(key(kDigits, 1, 2500), 2500);
    EXPECT_EQ(key(kDigits, 1, 150), 150);
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(key(21, 0), AutomatCode::badKeyGroup) << "group 21 reaches the active automaton";
    EXPECT_EQ(key(22, 0), AutomatCode::badKeyGroup);
}

// Entries 0 to 19 fill the stack; the push after that is refused and stored as an error.
TEST_F(AutomatTest, StackTakesTwentyEntries) {
    for (int entry = 0; entry < 20; ++entry) {
        ASSERT_EQ(push(2), kDone);
    }
    EXPECT_EQ(push(2), AutomatCode::stackFull);
    EXPECT_EQ(storedLabels().back(), "Automat - GoSub");
}

TEST_F(AutomatTest, RtsBelowTheTopOnlyMarksTheEntryUntilTheTopIsPopped) {
    push(0);
    push(1);
    AutomatonStackChange top{};
    automat_goSub(2, argumentOf(&top));
    // Addresses entry 1 while entry 2 is on top. The top stays automaton 2, and entry 1 is only
    // marked for removal. In this test each automaton's number equals its entry.
    AutomatonStackChange middle{0, 0, top.stack, 1};
    EXPECT_EQ(automat_rts(kSpecialInstance, argumentOf(&middle)), kHandedBack);
    EXPECT_EQ(middle.previousTop, 2);
    EXPECT_EQ(middle.newTop, 2);
    AutomatonStackChange popped{0, 0, top.stack, 2};
    EXPECT_EQ(automat_rts(kSpecialInstance, argumentOf(&popped)), kHandedBack);
    EXPECT_EQ(popped.newTop, 0) << "the marked entry went with the top";
    // The next push lands in entry 1 directly above automaton 0, which proves that both entries
    // above it were freed. Two pops then empty the stack and a third is refused.
    AutomatonStackChange out{};
    automat_goSub(1, argumentOf(&out));
    EXPECT_EQ(out.entry, 1);
    EXPECT_EQ(out.previousTop, 0);
    EXPECT_EQ(automat_rts(kSpecialInstance, kNoArgument), kDone);
    EXPECT_EQ(automat_rts(kSpecialInstance, kNoArgument), kDone);
    EXPECT_EQ(automat_rts(kSpecialInstance, kNoArgument), AutomatCode::emptyStack);
}

// On an empty stack there is no top to replace, so nothing is pushed and the following key finds
// no automaton. With automaton 2 on the stack, the exchange reports 2 as the previous top and the
// stack keeps its single entry.
TEST_F(AutomatTest, GoToReplacesTheTopAndLeavesAnEmptyStackEmpty) {
    AutomatonStackChange change{};
    EXPECT_EQ(automat_goTo(0, argumentOf(&change)), kHandedBack);
    EXPECT_EQ(change.previousTop, kNone);
    EXPECT_EQ(key(kDigits, 1), AutomatCode::keyNotTaken);
    push(2);
    EXPECT_EQ(automat_goTo(0, argumentOf(&change)), kHandedBack);
    EXPECT_EQ(change.previousTop, 2);
    EXPECT_EQ(change.entry, 1) << "the depth";
    EXPECT_EQ(key(kDigits, 1), 7);
}

// The current stack 0 holds only automaton 2, which passes the digit, so the 7 must come from
// automaton 0 on stack 4. Once stack 0 takes over search position 0, stack 4 is no longer searched
// and the key is not taken.
TEST_F(AutomatTest, GoSubSpecialPushesOntoTheStackAtASearchPosition) {
    push(2);
    AutomatonGoSubRecord special{0, {}};
    EXPECT_EQ(automat_goSubSpecial(0, argumentOf(&special)), kHandedBack);
    EXPECT_EQ(special.change.stack, 4) << "search position 0 holds stack 4";
    EXPECT_EQ(special.change.entry, 0);
    EXPECT_EQ(key(kDigits, 2), 7) << "stack 4 is searched before the current stack 0";
    EXPECT_EQ(automat_setCurrentStack(kWholeModule, (0 << 16) | 0), kDone);
    EXPECT_EQ(key(kDigits, 2), AutomatCode::keyNotTaken) << "stack 0 now at both ends of the search";
}

// Byte 0 selects the kind of control; 0 and 1 are accepted and 2 is refused. With kind 0, byte 19
// decides whether the automaton ends up inactive or active. The empty stack after the removal
// shows that the second call left no extra entry behind.
TEST_F(AutomatTest, ScreenControlPushesDeactivatesAndRemovesTheAutomaton) {
    std::array<std::uint8_t, 22> record{};
    record[19] = 15;
    EXPECT_EQ(automat_control(0, argumentOf(record.data())), kDone) << "pushed and deactivated";
    EXPECT_EQ(key(kDigits, 1), AutomatCode::keyNotTaken);
    record[19] = 10;
    EXPECT_EQ(automat_control(0, argumentOf(record.data())), kDone);
    EXPECT_EQ(key(kDigits, 1), 7);
    record[0] = 1;
    record[21] = 11;
    EXPECT_EQ(automat_control(0, argumentOf(record.data())), kHandedBack);
    EXPECT_EQ(automat_rts(kSpecialInstance, kNoArgument), AutomatCode::emptyStack);
    record[0] = 2;
    EXPECT_EQ(automat_control(0, argumentOf(record.data())), AutomatCode::badControlKind);
}

// The order matters: 3 is installed from SetUp, is removed once, and only then fails to push.
// Number 74 lies outside the table, and push and install each report that with their own code.
TEST_F(AutomatTest, InstallAndRemoveOfSingleAutomata) {
    EXPECT_EQ(automat_install(3, kNoArgument), AutomatCode::alreadyInstalled);
    EXPECT_EQ(automat_remove(3, kNoArgument), kDone);
    EXPECT_EQ(automat_remove(3, kNoArgument), AutomatCode::removeNotInstalled);
    EXPECT_EQ(push(3), AutomatCode::notInstalled);
    EXPECT_EQ(push(74), AutomatCode::badAutomatonToPush);
    EXPECT_EQ(automat_install(74, kNoArgument), AutomatCode::badAutomaton);
    EXPECT_EQ(automat_error(0, kNoArgument), AutomatCode::noOperation);
}

}  // namespace
}  // namespace kernel::testing
