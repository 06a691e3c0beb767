// The Extension's key input (method 40): every key event of both key
// inputs goes to the key automata, and is shown to an observer first.

#include <vector>

#include "extension/extension.h"
#include "kernel/machines/automaton.h"
#include "tests/kernel/framework_fixture.h"

namespace extension {
namespace key_input_test {

using namespace kernel;
using kernel::testing::FrameworkTest;
using kernel::testing::kTestModule;

// Automaton 0 calls the test module's method 1 for every digit, with the
// digit as the transition's value.
constexpr std::array<AutomatonTransition, 10> kDigitCalls = [] {
    std::array<AutomatonTransition, 10> calls{};
    for (std::int16_t digit = 0; digit < 10; ++digit) calls[digit] = {{kTestModule, 1}, 0, digit};
    return calls;
}();
// Slot 0 alone takes keys. Filling every slot with passes has to come first, or it would wipe out
// the digit entry. The stored pointer stays good because kDigitCalls has static storage.
constexpr AutomatonDefinition kDigitAutomaton = [] {
    AutomatonDefinition definition{};
    definition.fill({DispatchKind::passes, nullptr});
    definition[0] = {DispatchKind::byIndex, kDigitCalls.data()};
    return definition;
}();
// Every entry points to the same automaton, so no index of the table is left null.
constexpr AutomatonDefinitionTable kDefinitions = [] {
    AutomatonDefinitionTable table{};
    table.fill(&kDigitAutomaton);
    return table;
}();

std::vector<input::KeyEvent> observed;
// A null event ends this function at the assertion, before the dereference below.
void observe(const input::KeyEvent* event) {
    ASSERT_NE(event, nullptr) << "no password is asked for";
    observed.push_back(*event);
}

class KeyInputTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        observed.clear();
        registerModule(kAutomatModule, &automatDescriptor);
        // The definitions are set before Automat is initialised and installed; the goSub then
        // enters automaton 0, which the keys of the test run through.
        automat_useDefinitions(kDefinitions);
        ASSERT_EQ(automat_init(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(automat_install(kWholeModule, kNoArgument), kDone);
        ASSERT_FALSE(isFailure(automat_goSub(0, kNoArgument)));
        extension_observeKeyEvents(observe);
    }
    void TearDown() override {
        // The observer is a plain function that outlives the test, so it is taken out here, or
        // later key events would still be appended to observed.
        extension_observeKeyEvents(nullptr);
        registerModule(kAutomatModule, nullptr);
    }
};

TEST_F(KeyInputTest, KeyEventsOfInstanceMinus4ReachTheKeyAutomataAndTheObserver) {
    std::vector<std::int16_t> values;
    method(1) = [&](Instance, Argument argument) {
        values.push_back(recordAt<const AutomatonCallArgs>(argument).value);
        return kDone;
    };
    // Group 0 selects slot 0 and index 7 selects kDigitCalls[7], whose value 7 is what method 1
    // records.
    input::KeyEvent seven{'7', 0, 7, 0};
    EXPECT_EQ(inCall([&] { return extension_inputKey(kSpecialInstance, argumentOf(&seven)); }), kDone);
    EXPECT_EQ(values, std::vector<std::int16_t>{7});
    ASSERT_EQ(observed.size(), 1u);
    EXPECT_EQ(observed[0].keyCode, '7');

    // The roll group's slot passes, so method 1 is not called, yet the observer still receives the
    // event.
    input::KeyEvent knob{3, input::KeyGroup::roll, 0, 0};
    EXPECT_EQ(inCall([&] { return extension_inputKey(kSpecialInstance, argumentOf(&knob)); }),
              AutomatCode::keyNotTaken) << "no automaton takes the knob";
    EXPECT_EQ(storedLabels().back(), "Extension - inputKey");

    // The counts stay at one value, from the digit, and two observed events, the digit and the
    // knob: instance 0 reaches neither the automata nor the observer.
    EXPECT_EQ(extension_inputKey(0, argumentOf(&seven)), kDone) << "another instance does nothing";
    EXPECT_EQ(values.size(), 1u);
    EXPECT_EQ(observed.size(), 2u);
}

}  // namespace key_input_test
}  // namespace extension
