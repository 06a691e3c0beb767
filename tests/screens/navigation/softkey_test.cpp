// The softkeys on the Parameter module, with the test module standing in
// for their labels (it notes how each label is shown) and for the
// applications they start (each answers as the test says).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/screens/navigation/softkey_definitions.h"
#include "data/screens/navigation/softkey_machine.h"
#include "kernel/core/dispatcher_loop.h"
#include "kernel/core/module_registry.h"
#include "kernel/machines/action_list.h"
#include "kernel/machines/automaton.h"
#include "kernel/machines/state_machine.h"
#include "paramdb/screen_parameters/parameter.h"
#include "paramdb/units/unit_neighbour_modules.h"
#include "screens/fields/parameter_value.h"
#include "screens/navigation/softkey.h"
#include "screens/screen_modules.h"
#include "screens/screen_object.h"
#include "tests/paramdb/screen_parameter_fixture.h"

namespace screens::softkey_testing {
namespace {

using kernel::Argument;
using kernel::kNoArgument;
using kernel::kWholeModule;
using kernel::testing::kTestModule;
namespace Flag = SoftkeyFlag;
namespace Code = SoftkeyCode;

// Fills the fields of a record that name nothing, such as a missing parameter or instance. No
// label has the instance -6, so failingLabel set to N makes no label fail.
constexpr std::int16_t N = -6;
constexpr std::uint8_t kStartSlot = 1;
// SetUp registers this slot, but no operation of the test table names it. Stopping an active key
// therefore adds nothing to appCalls.
constexpr std::uint8_t kStopSlot = 2;
constexpr std::uint8_t kBreakSlot = 5;
constexpr std::uint8_t kShowTextSlot = 21;
constexpr std::int16_t kHidden = -1;  // the label is not on the screen
constexpr std::int16_t kRunParameter = 63;
constexpr std::int16_t kActionParameter = 64;

// Index 1 of the method list is the start and index 5 the break; the other entries stay empty. The
// application's instance is 7, which is why recorded calls read {kStartSlot, 7}.
constexpr SoftkeyOperation operationOf(std::uint16_t flags, std::uint8_t breakMethod = kNoSoftkeyMethod) {
    return {flags, N, kTestModule, 7, nullptr,
            {kNoSoftkeyMethod, kStartSlot, kNoSoftkeyMethod, kNoSoftkeyMethod, kNoSoftkeyMethod, breakMethod,
             kNoSoftkeyMethod}};
}
// These stand at namespace scope because a definition holds only the address of its operation and
// must find it there for as long as the table is in use. The first two differ only in the one-shot
// flag, the first and the third only in the break method.
constexpr SoftkeyOperation kStaysActive = operationOf(0);
constexpr SoftkeyOperation kOneShot = operationOf(kOneShotOperation);
constexpr SoftkeyOperation kWithBreak = operationOf(0, kBreakSlot);

// Keys of the test table; each key's label is instance 100 + key.
enum TestKey : Instance { application, oneShotApplication, breakable, runUp, runDown, stop, oneShotValue };

// Gives the fields the test keys have in common; applicationKey and valueKey add what makes the
// key do something. The label's instance follows from the key, so key 3 has label 103, and label()
// relies on the same sum.
SoftkeyDefinition keyOf(Instance key, std::uint16_t flags) {
    return {flags, kTestModule, static_cast<std::int16_t>(100 + key), N, 0, 0xFFFF, 0, 1, nullptr, nullptr, N, N, N,
            0, 0, N};
}
// Keeps the address of the operation, not a copy, so a temporary must not be passed here.
SoftkeyDefinition applicationKey(Instance key, const SoftkeyOperation& operation) {
    SoftkeyDefinition d = keyOf(key, Flag::singleKey | Flag::applicationKey);
    d.operations = &operation;
    return d;
}
// Keys given the same group number are linked into one ring at install. The default 0xFFFF is the
// number of the keys that belong to no exclusive group.
SoftkeyDefinition valueKey(Instance key, std::uint16_t flags, std::int16_t parameter, std::int16_t value,
                           std::uint16_t group = 0xFFFF) {
    SoftkeyDefinition d = keyOf(key, flags);
    d.valueParameter = parameter;
    d.value = value;
    d.group = group;
    return d;
}

// Fills each entry with a valid one-shot value key first, because installing the whole module
// checks every definition and a blank one would be refused. The seven keys of TestKey then replace
// the first entries.
SoftkeyDefinitionTable testKeys() {
    SoftkeyDefinitionTable t{};
    for (Instance key = 0; key < static_cast<Instance>(kSoftkeys); ++key) {
        t[static_cast<std::size_t>(key)] = valueKey(key, 0x8206, kActionParameter, 1);
    }
    t[application] = applicationKey(application, kStaysActive);
    t[oneShotApplication] = applicationKey(oneShotApplication, kOneShot);
    t[breakable] = applicationKey(breakable, kWithBreak);
    // The three run keys share group 2 and parameter 63, writing 1, 0 and 2. The flags of stop
    // differ from the other two by 0x8000, and it rests idle after a press where they stay lit.
    t[runUp] = valueKey(runUp, 0x0406, kRunParameter, 1, 2);
    t[runDown] = valueKey(runDown, 0x0406, kRunParameter, 0, 2);
    t[stop] = valueKey(stop, 0x8406, kRunParameter, 2, 2);
    t[oneShotValue] = valueKey(oneShotValue, 0x8206, kActionParameter, 2);
    return t;
}
// The module reads its definitions from this object after softkey_useDefinitions, so a test can
// change an entry in place and the next install sees it. It has to outlive each test for that
// reason.
SoftkeyDefinitionTable table;

// Counts the writes of parameter 64 (its parameter action).
int actionParameterWrites = 0;
// Runs as the action of the parameter, so it counts each write, even one that stores the value
// already there.
Result countWrite(Instance, Argument) {
    ++actionParameterWrites;
    return kernel::kDone;
}

// The defaulted comparison also gives equality, which lets a test compare the whole list of calls,
// order included.
struct AppCall {
    std::uint8_t slot;
    Instance instance;
    auto operator<=>(const AppCall&) const = default;
};

// A press or control call runs the real softkey code, which calls back into the test module's
// methods set up here. Labels leave their last code in labels, applications leave their calls in
// appCalls and appArguments, and answers to a caller land in answers. Tests steer the outcome
// through appResult and failingLabel and then read these records together with the key's machine
// state.
class SoftkeyTest : public paramdb::testing::ScreenParameterTest {
protected:
    // The base fixture comes first, and the table is filled before it is handed to the module. The
    // write counter is global and would carry over from an earlier test, so it is reset here.
    void SetUp() override {
        ScreenParameterTest::SetUp();
        registerScreenModules();
        table = testKeys();
        softkey_useDefinitions(table);
        actionParameterWrites = 0;
        // Construct and select carry the code in different records but note it in the same map, so
        // label() gives the last code whichever call brought it. For failingLabel both return 2999
        // and leave the noted code as it was.
        method(ScreenSlot::construct) = [this](Instance label, Argument a) {
            return label == failingLabel ? Result{2999} : show(label, kernel::recordAt<const ConstructArgument>(a).selectCode);
        };
        method(ScreenSlot::select) = [this](Instance label, Argument a) {
            return label == failingLabel ? Result{2999} : show(label, kernel::recordAt<const SelectArgument>(a).code);
        };
        method(ScreenSlot::destruct) = [this](Instance label, Argument) { return show(label, kHidden); };
        method(kShowTextSlot) = [](Instance, Argument) { return kernel::kDone; };
        for (const std::uint8_t slot : {kStartSlot, kStopSlot, kBreakSlot}) {
            // The slot is captured by value because the loop variable is gone when the method
            // runs. appResult is read at the time of the call, so a test may change the
            // application's answer between two presses.
            method(slot) = [this, slot](Instance instance, Argument a) {
                appCalls.push_back({slot, instance});
                appArguments.push_back(kernel::recordAt<const kernel::AutomatonCallArgs>(a));
                return appResult;
            };
        }
        // Slot 9 plays the caller that waits for a key's answer; a test puts its routine into the
        // answer address of a press.
        method(9) = [this](Instance, Argument a) {
            answers.push_back(kernel::recordAt<const kernel::AnswerRecord>(a));
            return kernel::kDone;
        };
    }

    // Puts the stored definitions back before the base fixture ends, so that a later test in this
    // program does not work on the test table.
    void TearDown() override {
        softkey_useDefinitions(romdata::kSoftkeyDefinitions);
        ScreenParameterTest::TearDown();
    }

    Result show(Instance label, std::int16_t code) {
        labels[label] = code;
        return kernel::kDone;
    }

    // Runs `body` with the parameters and the keys installed and the test
    // keys constructed (idle, shown).
    void withKeys(const std::function<void()>& body) {
        // The order matters: parameters are installed before an action can be added to one, and
        // keys must be initialised and installed before construct can bring them from state 0 to
        // idle. The counter record is a local that lives until the body has returned.
        inFrameworkProcess([&] {
            ASSERT_NO_FATAL_FAILURE(installAll());
            ASSERT_EQ(softkey_init(kWholeModule, kNoArgument), 0);
            ASSERT_EQ(softkey_install(kWholeModule, kNoArgument), 0);
            kernel::ActionRequest counter{countWrite, 0, 10};
            // A result below 100 counts as success here, so the call need not return exactly 0.
            ASSERT_LT(paramdb::parameter_addAction(kActionParameter, kernel::argumentOf(&counter)), 100);
            for (Instance key = application; key <= oneShotValue; ++key) ASSERT_EQ(control(key, ControlCode::construct), 0);
            appCalls.clear();
            body();
            // Holds for every body: a test that leaves a key waiting for its application must
            // answer it first, or the input count is still 1 here and the test fails.
            EXPECT_EQ(kernel::dispatcher_disableCount(kernel::kSpecialInstance), 0) << "key input held back";
        });
    }

    // Presses a key by calling its start method directly, and returns what that method returns. By
    // default nobody is to be answered; a test that wants the answer passes the address of a
    // routine.
    static Result press(Instance key, const kernel::AnswerAddress& answer = {kernel::kNobodyAnswered, 0, 0, 0}) {
        kernel::AutomatonCallArgs args{N, N, {410, 7, 0, 0}, answer, 3};
        return softkey_startOperation(key, kernel::argumentOf(&args));
    }
    // Sends construct, destruct, show or hide to a key, depending on the code. The construct kind
    // matters to the test of a stuck key, which passes 13 in place of the usual 2 to reset the
    // machine.
    static Result control(Instance key, std::uint8_t code, std::int16_t constructKind = 2) {
        ControlArgument a{code, 6, 0, {kernel::kNobodyAnswered, 0, 0, 0}, 2, constructKind, 0, N, -1};
        return softkey_control(key, kernel::argumentOf(&a));
    }
    // Plays the application reporting back. The kind tells what happened, 10 and 13 both ending an
    // operation in these tests, and the tag defaults to the one a key gives out with its start.
    static Result answer(Instance key, std::uint8_t kind, std::uint16_t tag = kStartAnswerTag) {
        kernel::AnswerRecord record{0, tag, kind, -1};
        return softkey_processAnswer(key, kernel::argumentOf(&record));
    }
    // A label that was never shown reads as 0, which is none of the codes the tests expect, so a
    // missing call makes the comparison fail.
    std::int16_t label(Instance key) { return labels[static_cast<Instance>(100 + key)]; }
    // The codes the keys reported (the test's labels stand in no window).
    static std::vector<Result> softkeyCodes() {
        std::vector<Result> codes = storedCodes();
        // Drops the codes outside the softkey range, such as those other modules stored, so that
        // an empty list means the keys themselves reported nothing.
        std::erase_if(codes, [](Result code) { return code < Code::notInitialised || code > Code::removeActive; });
        return codes;
    }
    static std::int16_t parameterValue(std::int16_t parameter) { return readScreenParameter(parameter, 0).value; }

    // What each application method returns: 0 for done, 6 when the answer follows later, 8 when
    // the application ended at once, and other values such as 300 as a refusal.
    Result appResult = kernel::kDone;
    // Instance of the label whose construct and select fail, counted as label and not as key: key
    // 0 is 100.
    Instance failingLabel = N;
    std::map<Instance, std::int16_t> labels;
    std::vector<AppCall> appCalls;
    std::vector<kernel::AutomatonCallArgs> appArguments;
    std::vector<kernel::AnswerRecord> answers;
};

// Select codes a label receives for the three visible displays. They are not machine states: an
// idle key is in state 1 with label code 6, an active one in state 3 with code 11, a busy one in
// state 10 with code 7.
constexpr std::int16_t kIdle = 6;
constexpr std::int16_t kBusy = 7;
constexpr std::int16_t kActive = 11;

// ---- The machine's main runs with an application answering 0, 6 or 8 ----

struct PressRun {
    const char* name;
    Instance key;
    std::vector<Result> results;  // the application's answer to each press
    Result lastResult;            // what the last press returns
    // 1 is idle, 3 active and 10 waiting for the application's answer.
    std::uint16_t state;          // the resting state after the presses
    std::int16_t shown;           // the label's last select code
    // Counts application calls, not presses: two presses of a key that stays active give 1,
    // because the second only stops it.
    std::size_t starts;
};

// Each run in its own test: the framework process runs once a test.
class SoftkeyPressTest : public SoftkeyTest, public ::testing::WithParamInterface<PressRun> {};

TEST_P(SoftkeyPressTest, PressesRunTheKeysThroughTheirOperations) {
    const PressRun& run = GetParam();
    SCOPED_TRACE(run.name);
    withKeys([&] {
        Result last = 0;
        for (const Result r : run.results) {
            appResult = r;
            // Only the last result is kept. In the run with two presses the first one takes the
            // key from state 1 to 3 and the second back to 1.
            last = press(run.key);
        }
        EXPECT_EQ(last, run.lastResult);
        EXPECT_EQ(softkey_machineState(run.key), run.state);
        EXPECT_EQ(label(run.key), run.shown);
        EXPECT_EQ(appCalls.size(), run.starts);
        // The application still owes its answer, so the key holds the input. Answering it lets the
        // count return to 0 before withKeys checks it.
        if (run.state == 10) {
            EXPECT_EQ(kernel::dispatcher_disableCount(kernel::kSpecialInstance), 1) << "input held while busy";
            EXPECT_EQ(answer(run.key, 10), 0);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SoftkeyPressTest,
    ::testing::Values(PressRun{"a start that returns 0 leaves the key active", application, {0}, 0, 3, kActive, 1},
                      PressRun{"a second press of a one-operation key stops it", application, {0, 0}, 0, 1, kIdle, 1},
                      PressRun{"a one-shot operation returns to idle", oneShotApplication, {0}, 0, 1, kIdle, 1},
                      PressRun{"an application that ended at once aborts", application, {8}, 0, 1, kIdle, 1},
                      PressRun{"a refusal leaves the key idle and is returned", application, {300}, 300, 1, kIdle, 1},
                      PressRun{"an application that answers later shows busy", application, {6}, 6, 10, kBusy, 1}));

TEST_F(SoftkeyTest, TheAnswerOfABusyKeyEndsTheBusyDisplayAnswersTheCallerAndReleasesTheKeys) {
    withKeys([&] {
        appResult = kernel::kAnswerFollows;
        // An answer address holds the routine itself and not a slot number, so slot 9 is resolved
        // to its function first. The tag 0x55 is the caller's own and must come back unchanged,
        // apart from the tag the key uses towards its application.
        const kernel::AnswerAddress caller{kernel::resolveCall({kTestModule, 9}).slot, kTestModule, 3, 0x55};
        ASSERT_EQ(press(oneShotApplication, caller), 6);
        EXPECT_EQ(label(oneShotApplication), kBusy);
        EXPECT_EQ(kernel::dispatcher_disableCount(kernel::kSpecialInstance), 1);
        EXPECT_TRUE(answers.empty());
        EXPECT_EQ(answer(oneShotApplication, 10), 0);
        EXPECT_EQ(softkey_machineState(oneShotApplication), 1U) << "a one-shot operation ends idle";
        EXPECT_EQ(label(oneShotApplication), kIdle);
        ASSERT_EQ(answers.size(), 1U);
        EXPECT_EQ(answers[0].tag, 0x55);
        // The mask 0x16 covers the bits 0x02, 0x04 and 0x10, so one comparison checks that all
        // three are clear.
        EXPECT_EQ(softkey_keyFlags(oneShotApplication) & 0x16, 0) << "no answer owed, input released, not busy";
        // A late answer to the key at rest starts nothing.
        EXPECT_EQ(answer(oneShotApplication, 10), 0);
        EXPECT_EQ(appCalls.size(), 1U);
    });
}

// The editor and the groupings take the record's fields, as the key
// automata hand them; the bare 21 bytes would leave them reading beyond
// (an answer routine taken from whatever lies there).
TEST_F(SoftkeyTest, AnApplicationGetsTheWholeRecordOfTheKeysCallItsFieldsAsItsBytesSay) {
    withKeys([&] {
        ASSERT_EQ(press(oneShotApplication), 0);
        ASSERT_EQ(appArguments.size(), 1U);
        const kernel::AutomatonCallArgs& call = appArguments[0];
        EXPECT_EQ(call.value, N) << "the operation word";
        // A one-shot operation is over once its start returns 0, so the key asks for no word of
        // its end. Module and instance still name the key; compare the key that stays active,
        // which gives softkey_processAnswer as its routine.
        EXPECT_EQ(call.answer.answerRoutine, kernel::kNobodyAnswered);
        EXPECT_EQ(call.answer.module, kSoftkeyModule);
        EXPECT_EQ(call.answer.instance, oneShotApplication);
        // Byte 20 is the last of the 21 packed bytes. The separate fields and the packed bytes
        // describe the same call and have to agree.
        EXPECT_EQ(call.mode, call.packed[20]);
        EXPECT_EQ(call.answer.tag, kernel::AutomatonCallArgs::fromPacked(call.packed).answer.tag);
    });
}

// A key whose operation stays active (one that opens a box) names its
// answer handler, so that the application can say when it has ended: the
// key is then idle again. Once the key has been taken down, such an end
// finds nothing to end.
TEST_F(SoftkeyTest, AKeyThatStaysActiveIsToldWhenItsApplicationEndsAndRestsIdle) {
    withKeys([&] {
        ASSERT_EQ(press(application), 0);
        ASSERT_EQ(appArguments.size(), 1U);
        const kernel::AnswerAddress& asked = appArguments[0].answer;
        EXPECT_EQ(asked.answerRoutine, softkey_processAnswer);
        EXPECT_EQ(asked.instance, application);
        EXPECT_EQ(asked.tag, kStartAnswerTag);
        ASSERT_EQ(softkey_machineState(application), 3U);
        ASSERT_EQ(label(application), kActive);
        const kernel::AnswerRecord ended{0, kStartAnswerTag, 13, -1};
        // Calls the routine the key handed out, as an application would when its box closes,
        // rather than going through the answer helper. This shows that the address itself is
        // usable.
        EXPECT_EQ(asked.answerRoutine(asked.instance, kernel::argumentOf(&ended)), 0);
        EXPECT_EQ(softkey_machineState(application), 1U);
        EXPECT_EQ(label(application), kIdle);
        EXPECT_EQ(softkey_operationIndex(application), -1);
        EXPECT_EQ(appCalls.size(), 1U) << "the ended application is not stopped again";
        ASSERT_EQ(press(application), 0);
        ASSERT_EQ(control(application, ControlCode::destruct), 0);
        // After the destruct the key is in state 0 with no operation, so the late end returns 0
        // and must not bring the key back to idle.
        EXPECT_EQ(answer(application, 13), 0);
        EXPECT_EQ(softkey_machineState(application), 0U);
    });
    EXPECT_EQ(softkeyCodes(), std::vector<Result>{});
}

// A menu order with nothing to build is done, and answered, before the
// call that made it returns 6.
TEST_F(SoftkeyTest, AnApplicationThatAnswersInsideItsStartLeavesTheKeyActiveAndTheKeysFree) {
    // Replaces the start method from SetUp with one that calls the key's answer routine while
    // softkey_startOperation is still running. The key has to take the answer before it learns
    // that one would follow.
    method(kStartSlot) = [](Instance, Argument a) {
        const kernel::AnswerAddress& asked = kernel::recordAt<const kernel::AutomatonCallArgs>(a).answer;
        const kernel::AnswerRecord done{0, asked.tag, kernel::kAnswerKindDone, -1};
        const Result answered = asked.answerRoutine(asked.instance, kernel::argumentOf(&done));
        // An error from the nested answer is passed on as the start's result, so that press
        // returns it and the test sees it.
        return answered == 0 ? kernel::kAnswerFollows : answered;
    };
    withKeys([&] {
        // The result is 0 and not 6, because the answer has already arrived and nothing is left to
        // wait for.
        EXPECT_EQ(press(application), 0);
        EXPECT_EQ(softkey_machineState(application), 3U);
        EXPECT_EQ(label(application), kActive);
        EXPECT_EQ(softkey_keyFlags(application) & 0x16, 0) << "no answer owed, input released, not busy";
    });
    EXPECT_EQ(softkeyCodes(), std::vector<Result>{});
}

TEST_F(SoftkeyTest, ADestructOfAnActiveKeyBreaksItsApplicationAndHidesTheLabel) {
    withKeys([&] {
        ASSERT_EQ(press(breakable), 0);
        ASSERT_EQ(softkey_machineState(breakable), 3U);
        ASSERT_EQ(control(breakable, ControlCode::destruct), 0);
        // The break goes to the application's instance 7, after the start and exactly once. A key
        // whose operation has no break method would be taken down without the second call.
        EXPECT_EQ((appCalls), (std::vector<AppCall>{{kStartSlot, 7}, {kBreakSlot, 7}}));
        EXPECT_EQ(softkey_machineState(breakable), 0U);
        EXPECT_EQ(softkey_operationIndex(breakable), -1);
        EXPECT_EQ(label(breakable), kHidden);
        // Built again, the key is idle.
        ASSERT_EQ(control(breakable, ControlCode::construct), 0);
        EXPECT_EQ(label(breakable), kIdle);
        EXPECT_EQ(softkey_machineState(breakable), 1U);
    });
}

TEST_F(SoftkeyTest, KeyStatesFollowShowHideAndSuspendWithoutAnyApplicationCall) {
    withKeys([&] {
        ASSERT_EQ(control(application, ControlCode::hide), 0);
        EXPECT_EQ(softkey_machineState(application), 0U);
        EXPECT_EQ(label(application), kHidden);
        kernel::AutomatonCallArgs args{N, N, {}, {kernel::kNobodyAnswered, 0, 0, 0}, 3};
        EXPECT_EQ(softkey_suspendKey(application, kernel::argumentOf(&args)), 0);
        // Suspending a hidden key moves it from state 0 to 6 and resuming leads back to 0, not to
        // 1: a resume does not show a key that was hidden before.
        EXPECT_EQ(softkey_machineState(application), 6U) << "suspended while idle, hidden";
        EXPECT_EQ(softkey_resumeKey(application, kernel::argumentOf(&args)), 0);
        EXPECT_EQ(softkey_machineState(application), 0U);
        EXPECT_EQ(softkey_stopOperation(application, kernel::argumentOf(&args)), 0) << "nothing runs";
        EXPECT_EQ(control(application, ControlCode::show), 0);
        EXPECT_EQ(softkey_machineState(application), 1U);
        EXPECT_EQ(label(application), kIdle);
        EXPECT_TRUE(appCalls.empty());
    });
}

// ---- Value keys and the exclusive group ----

TEST_F(SoftkeyTest, RunKeysAreExclusiveAndTheRunningDirectionStaysLit) {
    withKeys([&] {
        ASSERT_EQ(press(runUp), 0);
        EXPECT_EQ(parameterValue(kRunParameter), 1);
        EXPECT_EQ(label(runUp), kActive);
        ASSERT_EQ(press(runDown), 0);
        EXPECT_EQ(parameterValue(kRunParameter), 0);
        // Nothing was pressed on runUp here; starting a key of the same ring took it from state 3
        // back to 1.
        EXPECT_EQ(softkey_machineState(runUp), 1U) << "starting RUN - stops RUN +";
        EXPECT_EQ(label(runUp), kIdle);
        EXPECT_EQ(softkey_machineState(runDown), 3U);
        EXPECT_EQ(label(runDown), kActive);
        ASSERT_EQ(press(stop), 0);
        EXPECT_EQ(parameterValue(kRunParameter), 2);
        EXPECT_EQ(label(runDown), kIdle);
        EXPECT_EQ(label(stop), kIdle) << "STOP is one-shot";
        EXPECT_EQ(softkey_machineState(stop), 1U);
    });
}

TEST_F(SoftkeyTest, AOneShotValueKeyWritesOncePerPressAndRestsIdle) {
    withKeys([&] {
        ASSERT_EQ(press(oneShotValue), 0);
        EXPECT_EQ(actionParameterWrites, 1);
        EXPECT_EQ(parameterValue(kActionParameter), 2);
        EXPECT_EQ(softkey_machineState(oneShotValue), 1U);
        EXPECT_EQ(label(oneShotValue), kIdle);
        // The store's answer to a transfer would come now; the key asked for
        // none, and an answer of that kind to a key at rest starts nothing.
        EXPECT_EQ(answer(oneShotValue, 0, 0), 0);
        EXPECT_EQ(actionParameterWrites, 1);
        // The value is 2 already, yet the count goes from 1 to 2: a press writes again instead of
        // being skipped as no change.
        ASSERT_EQ(press(oneShotValue), 0);
        EXPECT_EQ(actionParameterWrites, 2);
    });
}

// ---- Refusals ----

TEST_F(SoftkeyTest, MethodsRefuseBadCallsAndUnknownAnswersLeaveTheKeyAtRest) {
    withKeys([&] {
        kernel::AutomatonCallArgs args{N, N, {}, {kernel::kNobodyAnswered, 0, 0, 0}, 3};
        EXPECT_EQ(softkey_startOperation(-1, kernel::argumentOf(&args)), Code::methodInstance);
        EXPECT_EQ(softkey_startOperation(application, kNoArgument), Code::argumentMissing);
        EXPECT_EQ(control(application, 8), Code::controlCode);
        EXPECT_EQ(answer(application, 42), Code::answerKind);
        // There are 105 keys, numbered 0 to 104, so 105 is the first instance out of range.
        EXPECT_EQ(answer(105, 10), Code::instanceInside);
        // The refused calls above must not have moved the machine: the key is still idle as
        // withKeys left it.
        EXPECT_EQ(softkey_machineState(application), 1U);
        EXPECT_EQ(softkey_remove(application, kNoArgument), Code::removeActive) << "a shown key is not in state 0";
        EXPECT_EQ(softkey_error(0, kNoArgument), Code::errorSlot);
        EXPECT_EQ(kernel::callRegistered({kSoftkeyModule, kSoftkeyAnswerSlot}, application, kNoArgument), 1312)
            << "the answer handler lies behind the highest method";
        // The last key is installed but was never constructed, and stopping it still succeeds.
        EXPECT_EQ(softkey_stopOperation(kSoftkeys - 1, kernel::argumentOf(&args)), 0) << "nothing runs";
    });
}

TEST_F(SoftkeyTest, AKeyStuckAfterALabelFailureIsResetByConstructKind13) {
    withKeys([&] {
        failingLabel = 100 + application;
        EXPECT_EQ(press(application), Code::labelSelect);
        // The failed select left the machine inside the action it was running, so a new press is
        // turned away before it can start anything.
        EXPECT_EQ(press(application), kernel::MachineCode::enterWhileRunning) << "stuck in the label's action";
        // The label must work again before the reset, because construct shows the label too and
        // would fail in the same way.
        failingLabel = N;
        ASSERT_EQ(control(application, ControlCode::construct, 13), 0);
        EXPECT_EQ(softkey_machineState(application), 1U);
        EXPECT_EQ(press(application), 0);
        EXPECT_EQ(softkey_machineState(application), 3U);
    });
}

// ---- Install ----

struct InstallCase {
    const char* name;
    // Spoils a valid definition in one respect, so that the expected code can come only from that
    // change.
    std::function<void(SoftkeyDefinition&)> change;
    Result expected;
};

// Names neither a module nor a start method, so there is nothing a press could call.
const SoftkeyOperation kNoModule{0, N, kNoSoftkeyModule, 7, nullptr,
                                 {kNoSoftkeyMethod, kNoSoftkeyMethod, kNoSoftkeyMethod, kNoSoftkeyMethod,
                                  kNoSoftkeyMethod, kNoSoftkeyMethod, kNoSoftkeyMethod}};
// Lends only its method list to withoutInstance below; its own instance is 7.
const SoftkeyOperation kNoInstance = operationOf(0);

TEST_F(SoftkeyTest, InstallChecksEachDefinitionAndLinksOnlyTheKeysThatPass) {
    // Static, because the table keeps its address after this test body has ended.
    static const SoftkeyOperation withoutInstance{0, N, kTestModule, N, nullptr, kNoInstance.methods};
    const std::vector<InstallCase> cases{
        {"single key without operations or value", [](SoftkeyDefinition& d) { d.flags = 0x0206; d.valueParameter = N; }, Code::noOperations},
        {"no operations", [](SoftkeyDefinition& d) { d.operationCount = 0; }, Code::noOperations},
        {"step key without parameter", [](SoftkeyDefinition& d) { d.flags |= Flag::stepKey; d.operations = &kStaysActive; d.valueParameter = N; }, Code::stepWithoutParameter},
        {"operation without module and start", [](SoftkeyDefinition& d) { d.operations = &kNoModule; }, Code::operationWithoutModule},
        {"step key without upper bound", [](SoftkeyDefinition& d) { d.flags |= Flag::stepKey; d.value = 0; }, Code::stepWithoutValue},
        {"counting group without limit", [](SoftkeyDefinition& d) { d.flags = Flag::countingGroup | 0x1000; }, Code::groupLimit},
        {"stop at last outside an exclusive group", [](SoftkeyDefinition& d) { d.flags = 0x0216; }, Code::groupLimit},
        {"no kind", [](SoftkeyDefinition& d) { d.flags = Flag::valueKey; }, Code::noKind},
        {"counting group without mode", [](SoftkeyDefinition& d) { d.flags = Flag::countingGroup; d.groupLimit = 2; }, Code::noGroupMode},
        {"application key without list", [](SoftkeyDefinition& d) { d.flags |= Flag::applicationKey; }, Code::applicationWithoutInstance},
        {"operation without instance", [](SoftkeyDefinition& d) { d.flags |= Flag::applicationKey; d.operations = &withoutInstance; }, Code::applicationWithoutInstance},
    };
    inFrameworkProcess([&] {
        for (const InstallCase& c : cases) {
            SCOPED_TRACE(c.name);
            // Starts each case from a valid table, so no change carries over to the next one. The
            // module was given this object in SetUp and needs no second call to see the new
            // contents.
            table = testKeys();
            c.change(table[runDown]);
            // Initialising again forgets the keys installed by the previous case; without it,
            // installing runUp a second time would be refused as already installed.
            ASSERT_EQ(softkey_init(kWholeModule, kNoArgument), 0);
            // Installed alone, runUp links to itself. Were the refused runDown, which has the same
            // group number, linked in all the same, this link would change.
            ASSERT_EQ(softkey_install(runUp, kNoArgument), 0);
            EXPECT_EQ(softkey_install(runDown, kNoArgument), c.expected);
            EXPECT_FALSE(softkey_isInstalled(runDown));
            EXPECT_EQ(softkey_groupLink(runUp), runUp) << "the refused key is in no ring";
            kernel::AutomatonCallArgs args{N, N, {}, {kernel::kNobodyAnswered, 0, 0, 0}, 3};
            EXPECT_EQ(softkey_startOperation(runDown, kernel::argumentOf(&args)), Code::notInstalled);
        }
    });
}

TEST_F(SoftkeyTest, RemoveAndInstallAgainKeepTheGroupRingWhole) {
    inFrameworkProcess([&] {
        ASSERT_EQ(softkey_init(kWholeModule, kNoArgument), 0);
        ASSERT_EQ(softkey_install(kWholeModule, kNoArgument), 0);
        EXPECT_EQ(softkey_install(kWholeModule, kNoArgument), 0) << "already installed keys are skipped";
        // The keys were installed but never constructed, so they are in state 0, the only state in
        // which the tests see a removal accepted.
        ASSERT_EQ(softkey_remove(runDown, kNoArgument), 0);
        EXPECT_EQ(softkey_remove(runDown, kNoArgument), Code::removeNotInstalled);
        ASSERT_EQ(softkey_install(runDown, kNoArgument), 0);
        std::vector<Instance> ring{runUp};
        // The limit on the ring's size ends the loop if a removed key left a link that never leads
        // back to runUp.
        for (Instance key = softkey_groupLink(runUp); key != runUp && ring.size() <= kSoftkeys; key = softkey_groupLink(key)) {
            ring.push_back(key);
        }
        // The order of the links is not part of the check, only which keys they join, so the ring
        // is sorted before it is compared.
        std::sort(ring.begin(), ring.end());
        EXPECT_EQ(ring, (std::vector<Instance>{runUp, runDown, stop}));
    });
}

// ---- The stored tables ----

TEST(SoftkeyData, TheStoredKeysMachineAndDisplayTablePassTheirChecks) {
    namespace F = SoftkeyFlag;
    std::map<std::uint16_t, std::vector<std::size_t>> byFlags;
    // Collects addresses, so a record used by several keys counts once.
    std::set<const SoftkeyOperation*> named;
    std::set<std::pair<int, int>> startMethods;
    for (std::size_t key = 0; key < kSoftkeys; ++key) {
        const SoftkeyDefinition& d = romdata::kSoftkeyDefinitions[key];
        byFlags[d.flags].push_back(key);
        if (key == 0) {
            EXPECT_EQ(d.labelInstance, N);
        } else {
            EXPECT_EQ(d.labelModule, 13) << key;
            // Labels run on from the key number: key 1 has label 405 and key 104 has label 508.
            EXPECT_EQ(d.labelInstance, static_cast<std::int16_t>(404 + key)) << key;
        }
        EXPECT_EQ(d.stateParameter, N);
        EXPECT_EQ(d.textBase, N);
        EXPECT_EQ(d.operationTimeout, 0);
        // The null check is needed beside the count, since a key without an operation list may
        // still carry a count above 0.
        for (std::int8_t i = 0; d.operations != nullptr && i < d.operationCount; ++i) {
            named.insert(&d.operations[i]);
            const SoftkeyOperation& op = d.operations[i];
            startMethods.insert({op.module, op.methods[OperationMethod::start]});
            for (std::size_t m = 0; m < OperationMethod::count; ++m) {
                if (m != OperationMethod::start) {
                    EXPECT_EQ(op.methods[m], kNoSoftkeyMethod) << key;
                }
            }
        }
    }
    // The five groups hold 86, 3, 4, 2 and 10 keys, which makes 105 and so accounts for each key.
    EXPECT_EQ(byFlags.size(), 5U);
    EXPECT_EQ(byFlags[0x0220].size(), 86U);
    EXPECT_EQ(byFlags[0x8420], (std::vector<std::size_t>{6, 7, 8}));
    EXPECT_EQ(byFlags[0x0406], (std::vector<std::size_t>{11, 12, 24, 25}));
    EXPECT_EQ(byFlags[0x8406], (std::vector<std::size_t>{13, 26}));
    EXPECT_EQ(byFlags[0x8206].size(), 10U);
    EXPECT_EQ(romdata::kSoftkeyDefinitions[45].operationCount, 2);
    for (const std::size_t key : {14, 19, 20}) EXPECT_EQ(romdata::kSoftkeyDefinitions[key].valueParameter, kActionParameter);
    EXPECT_EQ(romdata::kSoftkeyOperations.size(), 18U);
    EXPECT_EQ(named.size(), 14U) << "four records are named by no key";
    const std::set<std::pair<int, int>> given{{29, 20}, {29, 21}, {23, 19}, {129, 8},  {129, 9},  {129, 15},
                                              {129, 17}, {129, 29}, {129, 30}, {129, 31}, {129, 47}, {129, 48}};
    // The 14 named records give only 12 pairs of module and start method, so some of them start
    // the same method.
    EXPECT_EQ(startMethods, given);
    // The rows no transition reaches hold no action and lead back to 0.
    const std::size_t firstFiller = std::size_t{kSoftkeyMethodStates} * kSoftkeyMethodInputs + (198 - 27) * kSoftkeyStepInputs;
    for (std::size_t state = 198; state < kSoftkeyMachineStates; ++state) {
        EXPECT_EQ(romdata::kSoftkeyMachine.actions[state], SoftkeyAction::none) << state;
    }
    EXPECT_TRUE(std::all_of(romdata::kSoftkeyMachine.nextStates.begin() + static_cast<std::ptrdiff_t>(firstFiller),
                            romdata::kSoftkeyMachine.nextStates.end(), [](std::uint16_t next) { return next == 0; }));
    // Destruct in states 2 and 4 and break in state 5 end with a defined display.
    EXPECT_EQ(romdata::kSoftkeyDisplayTable[SoftkeyInput::destruct][2], SoftkeyDisplay::hidden);
    EXPECT_EQ(romdata::kSoftkeyDisplayTable[SoftkeyInput::destruct][4], SoftkeyDisplay::hidden);
    EXPECT_EQ(romdata::kSoftkeyDisplayTable[SoftkeyInput::breakOff][5], SoftkeyDisplay::idle);
}

}  // namespace
}  // namespace screens::softkey_testing
