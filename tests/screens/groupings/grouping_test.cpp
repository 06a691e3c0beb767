// The groupings on the real Parameter and graphics modules, with the test
// module standing in for their elements' objects (it answers their screen
// information and notes how each is selected) and for the elements'
// applications (each answers as the test says).

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "data/screens/objects/grouping_definitions.h"
#include "data/screens/objects/grouping_machine.h"
#include "kernel/core/dispatcher_loop.h"
#include "kernel/core/queues.h"
#include "kernel/core/translator.h"
#include "kernel/machines/state_machine.h"
#include "kernel/sequences/sequence_builder.h"
#include "kernel/sequences/stored_sequence.h"
#include "screens/fields/parameter_value.h"
#include "screens/groupings/grouping.h"
#include "screens/groupings/grouping_state.h"
#include "tests/screens/fields/field_fixture.h"

namespace screens::grouping_testing {
namespace {

using kernel::AnswerRecord;
using kernel::Argument;
using kernel::kNoArgument;
using kernel::kWholeModule;
namespace Code = GroupingCode;
namespace gi = grouping_internal;

// Drives groupings through their entry functions and checks the state, selection, machine state,
// held keys and outgoing calls that result. The fixture hands the groupings a definition table of
// its own and registers probe handlers under one module number, so calls to elements and
// applications end up in maps and vectors that the tests read back. A typical test sets the
// answers the handlers give, enters withGroupings, builds a grouping, sends it keys, orders or
// answers, and empties queue 0 with runQueue. That last step matters because follow-up orders are
// queued: until the queue has run, the grouping still shows its earlier state and holds the keys.
constexpr std::int16_t N = -6;
// The elements' objects and applications: the test probe under a module
// number the graphics leave free.
constexpr std::uint8_t kTestModule = 90;
constexpr std::uint8_t kStartSessionSlot = 30;
constexpr std::uint8_t kStopSessionSlot = 31;
constexpr std::uint8_t kBreakSessionSlot = 32;
constexpr std::uint8_t kSuspendSlot = 33;
constexpr std::uint8_t kResumeSlot = 34;
constexpr std::uint8_t kAnswerSlot = 40;
// Not among the methods of kApplication below, yet the termination test steers its job through
// this slot. The number therefore has to stay the one the grouping calls by itself.
constexpr std::uint8_t kTerminateSlot = 6;

// The thirteen-element ring, a three-element ring with the roll key
// reversed, and a three-element row whose first element leaves the
// grouping forward and has no move backward.
constexpr Instance kRing = 27;
constexpr Instance kReversed = 10;
constexpr Instance kRow = 11;
// The two rings write the index of their selected element into these parameters; after a build
// with element 0 selected, the ring's parameter reads 0.
constexpr std::int16_t kRingParameter = 223;
constexpr std::int16_t kReversedParameter = 222;

// The entries go by position: start, stop, break, one method the application does not have,
// suspend, resume. Swapping two would make the call log name the wrong method.
constexpr GroupingApplicationCall kApplication{
    kTestModule, {kStartSessionSlot, kStopSessionSlot, kBreakSessionSlot, kNoGroupingMethod, kSuspendSlot, kResumeSlot}};
constexpr GroupingStyle kPlain{0, 0, 0, 0, 0, N};
// Element i of a grouping gets object 100 + offset + i and application 200 + offset + i. The
// offsets 0, 20 and 30 give objects 100 to 112, 120 to 122 and 130 to 132, so the instance alone
// tells in the maps and the call log which grouping was meant.
constexpr Instance kFirstObject = 100;
constexpr Instance kFirstApplication = 200;

// Links each element to its neighbours modulo n. Adding n before taking 1 away keeps the dividend
// from going negative: for i = 0 and n = 13 the backward neighbour is 12 % 13 = 12, and for i = 12
// the forward one is 13 % 13 = 0. Links 4 and 5 serve the roll key, forward and backward.
GroupingElement elementOf(std::uint16_t i, std::uint16_t n, std::uint16_t offset) {
    const auto back = static_cast<std::uint16_t>((i + n - 1) % n);
    const auto forward = static_cast<std::uint16_t>((i + 1) % n);
    return {kHasApplication,
            {back, forward, back, forward, forward, back},
            static_cast<std::int16_t>(kFirstApplication + offset + i),
            i,
            &kApplication,
            nullptr,
            kTestModule,
            static_cast<std::int16_t>(kFirstObject + offset + i)};
}

// The table holds plain pointers into the three arrays beside it. A copy of this object would
// still point into the arrays of the one it was copied from, so it is filled in place and kept
// where it is.
struct TestGroupings {
    std::array<GroupingElement, 13> ring{};
    std::array<GroupingElement, 3> reversed{};
    std::array<GroupingElement, 3> row{};
    GroupingDefinitionTable table{};
};

// Fills `t` in place: the definitions point into its element arrays.
void makeGroupings(TestGroupings& t) {
    // Starting from the ROM table gives the instances the tests don't redefine a valid definition,
    // which installing the whole module needs. It also discards whatever was changed in the table
    // before.
    t.table = romdata::kGroupingDefinitions;
    for (std::uint16_t i = 0; i < 13; ++i) t.ring[i] = elementOf(i, 13, 0);
    for (std::uint16_t i = 0; i < 3; ++i) t.reversed[i] = elementOf(i, 3, 20);
    for (std::uint16_t i = 0; i < 3; ++i) t.row[i] = elementOf(i, 3, 30);
    // A forward move key leaves the grouping here, while the forward roll link 4 leads to element
    // 1. Element 1 in turn has no forward roll link, so a roll of 5 from element 0 ends on element
    // 1.
    t.row[0].links = {kNoMove, kLeaveGrouping, kNoMove, kLeaveGrouping, 1, kNoMove};
    t.row[1].links = {0, 2, 0, 2, kNoMove, 0};
    const auto define = [&](Instance g, const GroupingElement* elements, std::uint16_t count, std::uint16_t flags,
                            std::int16_t parameter) {
        GroupingDefinition& d = t.table[static_cast<std::size_t>(g)];
        // One shared style for the six presentations; a test that cares about drawing replaces
        // just the entry it looks at.
        d.styles = {&kPlain, &kPlain, &kPlain, &kPlain, &kPlain, &kPlain};
        d.firstElement = 0;
        d.elementCount = count;
        d.elements = elements;
        d.keyPage = N;
        d.flags = flags;
        d.stateParameter = parameter;
        d.cursorParameter = N;
        // Equal bounds of kNoCursor mean the grouping has no cursor, and naming even position 0
        // for it is then refused as a bad cursor position.
        d.lowestCursor = d.highestCursor = kNoCursor;
        d.defaultRectangle = {10, 10, 100, 40};
    };
    define(kRing, t.ring.data(), 13, GroupingFlag::writeState, kRingParameter);
    define(kReversed, t.reversed.data(), 3, GroupingFlag::writeState | GroupingFlag::reverseRollKey, kReversedParameter);
    // The row has no flags and no state parameter, so its selection can be checked only through
    // the read-out, not through a parameter.
    define(kRow, t.row.data(), 3, 0, N);
}
// Tests change the table after SetUp has handed it over and expect the change to count, so the
// groupings read this very object. It has to outlive their use of it, which is why it is not a
// local.
TestGroupings groupings;

// The defaulted comparison also brings a defaulted equality, which lets a whole call log be
// compared with an expected vector, order and length included.
struct Call {
    std::uint8_t slot;
    Instance instance;
    auto operator<=>(const Call&) const = default;
};

// Adds to the field fixture the probe module that plays elements and applications. The handlers
// read `objects`, `results` and `failingSelect` at the moment they are called, so a test may
// change these between two steps to alter the next answer.
class GroupingTest : public field_testing::FieldTest {
protected:
    // The base comes first, then the probe module, then the definitions that name it. The handlers
    // capture `this`, so they are good only while the fixture lives. A failed registration ends
    // SetUp here, and the framework then skips the test body.
    void SetUp() override {
        FieldTest::SetUp();
        ASSERT_TRUE(kernel::registerModule(kTestModule, &kernel::testing::probeDescriptor<kernel::testing::testProbe>));
        makeGroupings(groupings);
        grouping_useDefinitions(groupings.table);
        // An object without an entry answers style 0 and screen state 3, which makes it
        // selectable, so tests enter only the exceptions. With {0, 0, false}, for example, the
        // object counts as not on the screen and the selection passes over it.
        method(ScreenSlot::getScreenInfo) = [this](Instance object, Argument a) {
            auto& info = kernel::recordAt<ScreenInfo>(a);
            info = {};
            const auto found = objects.find(object);
            info.style = found == objects.end() ? 0 : found->second.style;
            info.screenState = found == objects.end() ? 3 : found->second.screenState;
            return found != objects.end() && found->second.fails ? Result{2990} : kernel::kHandedBack;
        };
        // The code is noted before the result is chosen, so a selection that is made to fail still
        // leaves its trace in `selected`.
        method(ScreenSlot::select) = [this](Instance object, Argument a) {
            selected[object] = kernel::recordAt<const SelectArgument>(a).code;
            return object == failingSelect ? Result{2990} : kernel::kDone;
        };
        for (const std::uint8_t slot : {kStartSessionSlot, kStopSessionSlot, kBreakSessionSlot, kSuspendSlot,
                                        kResumeSlot, kTerminateSlot}) {
            // The slot is captured by value because the loop variable is gone when the handler
            // runs. The call is logged before the answer is looked up, and a slot without an entry
            // in `results` answers kDone, so a test names only the methods that are to behave
            // differently.
            method(slot) = [this, slot](Instance instance, Argument) {
                calls.push_back({slot, instance});
                const auto result = results.find(slot);
                return result == results.end() ? kernel::kDone : result->second;
            };
        }
        for (const std::uint8_t slot : {ScreenSlot::show, ScreenSlot::hide}) {
            method(slot) = [this, slot](Instance object, Argument) {
                shown[object] = slot == ScreenSlot::show;
                return kernel::kDone;
            };
        }
        // For a cursor change the `element` field carries the new cursor position, so the map
        // holds position 3, say, under the object that was told.
        method(ScreenSlot::change) = [this](Instance object, Argument a) {
            changed[object] = kernel::recordAt<const ChangeArgument>(a).element;
            return kernel::kDone;
        };
        // Keeps a copy of the record, so the answer can be examined after the call whatever
        // becomes of the sender's record.
        method(kAnswerSlot) = [this](Instance, Argument a) {
            answers.push_back(kernel::recordAt<const AnswerRecord>(a));
            return kernel::kDone;
        };
    }

    // Undoes SetUp in reverse: the groupings go back to the ROM table and the probe module is
    // taken out before the base shuts down, so nothing reaches handlers whose fixture is about to
    // go.
    void TearDown() override {
        grouping_useDefinitions(romdata::kGroupingDefinitions);
        kernel::registerModule(kTestModule, nullptr);
        FieldTest::TearDown();
    }

    // Runs `body` with everything up and the groupings installed; the key
    // input must be served again at its end.
    void withGroupings(const std::function<void()>& body) {
        // The assertions sit in a lambda, so a failed ASSERT leaves only that lambda. If init or
        // install fails the body is skipped; if an ASSERT inside the body fails, the check of the
        // key count below still runs, and so does the code after this call.
        withFields([&] {
            ASSERT_EQ(grouping_init(kWholeModule, kNoArgument), 0);
            ASSERT_EQ(grouping_install(kWholeModule, kNoArgument), 0);
            body();
            // The count goes up while a grouping has a job or an order waiting. A test that ends
            // with an order still queued or an answer still outstanding therefore fails here, even
            // if its own checks passed.
            EXPECT_EQ(kernel::dispatcher_disableCount(kernel::kSpecialInstance), 0) << "key input held back";
        });
    }

    // Builds an address that leads back to the `answers` handler. The tag comes back unchanged in
    // the answer record, so a test can tell which request was answered when several were made.
    kernel::AnswerAddress caller(std::uint16_t tag = 0x55) {
        return {kernel::resolveCall({kTestModule, kAnswerSlot}).slot, kTestModule, 3, tag};
    }

    // Sends a control order; the overload with one argument further down reads the control flags
    // instead. Kind 5 takes a fresh grouping on into a session, state 3, with the start of the
    // application queued, whereas kind 3 stops at the constructed state 2. The two closing -1
    // values name neither an element nor a cursor position.
    static Result control(Instance g, std::uint8_t code, std::int16_t kind = 5,
                          kernel::AnswerAddress answer = gi::kNoAnswerAddress) {
        ControlArgument a{code, 3, 0, answer, kDrawIntoWindow, kind, 0, -1, -1};
        return grouping_control(g, kernel::argumentOf(&a));
    }
    // The code and group travel in the key record inside the argument. For group 20, the roll key,
    // the code is a signed number of steps; for groups 8 and 9 it is a key code. Orders that
    // aren't keys leave both at 0.
    static GroupingSessionArgument session(std::int16_t code, std::uint8_t group,
                                           kernel::AnswerAddress answer = gi::kNoAnswerAddress) {
        return {N, N, {code, group, 0, 0}, answer, kDrawAndShow};
    }
    // The argument is a local and is gone when this returns, although the key may still be waiting
    // for a job to end. The grouping must have taken over what it needs by then.
    static Result key(Instance g, std::int16_t code, std::uint8_t group) {
        GroupingSessionArgument a = session(code, group);
        return grouping_input(g, kernel::argumentOf(&a));
    }
    // Plays the application's late answer. The tag says which of the grouping's calls is answered,
    // and the kind how it went; a tag the grouping does not know, such as 9, aborts with
    // answerKey.
    static Result answer(Instance g, std::uint16_t tag, std::uint8_t kind) {
        AnswerRecord record{0, tag, kind, kNoArgument};
        return grouping_answer(g, kernel::argumentOf(&record));
    }
    // Runs the calls waiting in framework queue 0, as the dispatcher would.
    static int runQueue() {
        int runs = 0;
        kernel::QueueEntry entry = 0;
        // kHandedBack means that an entry was taken from the queue. Entries posted by a call that
        // runs here are picked up by the same loop, so one runQueue follows a chain of orders to
        // its end. The bound of 20 keeps an order that posts itself again from hanging the test.
        while (kernel::queue_accept(0, kernel::argumentOf(&entry)) == kernel::kHandedBack && runs < 20) {
            kernel::translator_call(0, entry);
            ++runs;
        }
        return runs;
    }
    // Builds the grouping as a settings page does and lets its jobs run.
    void build(Instance g) {
        // Where the grouping stands afterwards depends on what the application answers to its
        // start: state 4 if it is done, state 3 if it has nothing to run, and machine state 110
        // with the keys held if the answer follows later. Tests that rely on one of these assert
        // it after the call.
        ASSERT_EQ(control(g, ControlCode::construct), 0);
        runQueue();
    }

    static std::int16_t state(Instance g) { return grouping_readOut(g).state; }
    static std::uint16_t selection(Instance g) { return grouping_readOut(g).selectedElement; }
    // The position in the state table, as opposed to the grouping's own state. Between jobs it
    // lies below 8; while a job waits for an application it is higher, such as 110 after a start,
    // when `state` does not yet show the result.
    static std::uint16_t machine(Instance g) { return grouping_readOut(g).machineState; }
    static std::uint16_t control(Instance g) { return grouping_readOut(g).controlFlags; }
    // This is a count and not a flag: two busy groupings give 2, and keys are served again only
    // when both have let go.
    static int heldKeys() { return kernel::dispatcher_disableCount(kernel::kSpecialInstance); }
    static gi::Ctx context(Instance g) { return gi::contextOf(g); }

public:
    // These members are public because the abort cases reach `failingSelect` through a
    // GroupingTest reference, and protected access would not let a derived test do that.
    struct ObjectAnswer {
        std::uint8_t style;
        std::uint8_t screenState;
        bool fails;
    };
    std::map<Instance, ObjectAnswer> objects;
    std::map<Instance, std::uint8_t> selected;
    std::map<Instance, bool> shown;
    std::map<Instance, std::uint16_t> changed;
    // N matches no element, since their objects are numbered from 100, so by default no selection
    // fails.
    Instance failingSelect = N;
    std::map<std::uint8_t, Result> results;
    std::vector<Call> calls;
    std::vector<AnswerRecord> answers;
};

// A test of a table of cases runs each case as a test of its own: the
// framework process runs once a test. The tag only tells the suites apart.
template <int Tag>
class GroupingCases : public GroupingTest, public ::testing::WithParamInterface<int> {
protected:
    // The range given when a suite is instantiated has to match the length of its case table. One
    // too many makes `at` throw and the test fail; one too few leaves the last case unrun without
    // a word.
    std::size_t index() const { return static_cast<std::size_t>(GetParam()); }
};

// ---- The machine table ----

TEST(GroupingMachineTableTest, PassesItsCheckHasTheGivenShapeAndPacksInto2523Bytes) {
    const kernel::StateTable& table = gi::machineTable();
    EXPECT_EQ(kernel::machine_init(table), 0);
    // Adds up the packed size: a fixed 9, then 4 for each row and 2 for each of its inputs, so a
    // row with three inputs adds 10. An input added or lost anywhere in the table shows as a
    // difference of 2.
    std::size_t bytes = 9;
    for (std::uint16_t state = 0; state < kGroupingMachineStates; ++state) {
        const kernel::StateRow row = kernel::machine_rowAddress(table, state);
        bytes += 4 + 2 * std::size_t{row.inputs};
        // States 0 to 7 lie between jobs and those from 108 on wait for an answer. Both must have
        // the waiting action, because the machine stops there; the rows between them must have an
        // action to carry out.
        const bool idle = state < 8 || state >= 108;
        EXPECT_EQ(row.action == kernel::kWaitingState, idle) << state;
    }
    EXPECT_EQ(bytes, 2523U);
}

TEST_F(GroupingTest, InstallsAllGroupingsOnceAndRefusesASingleSecondInstall) {
    withGroupings([] {
        for (Instance g = 0; g < static_cast<Instance>(kGroupings); ++g) EXPECT_TRUE(grouping_isInstalled(g)) << g;
        // Installing the whole module passes over groupings that are already installed and
        // succeeds, whereas naming a single one that is installed is refused.
        EXPECT_EQ(grouping_install(kWholeModule, kNoArgument), 0);
        EXPECT_EQ(grouping_install(kRing, kNoArgument), Code::alreadyInstalled);
        // The last valid instance is 27, the ring, so 28 is the first one out of range.
        EXPECT_EQ(grouping_install(28, kNoArgument), Code::instance);
        // An argument of 0 is not the same as kNoArgument: it counts as an argument given and is
        // refused.
        EXPECT_EQ(grouping_install(kWholeModule, 0), Code::argumentGiven);
        EXPECT_EQ(grouping_init(3, kNoArgument), Code::instance);
    });
}

// ---- Building, the example runs and the applications ----

using ASettingsPageBuildsItsGroupingAndStartsTheSelectedElementsApplicationCases = GroupingCases<1>;

TEST_P(ASettingsPageBuildsItsGroupingAndStartsTheSelectedElementsApplicationCases, ASettingsPageBuildsItsGroupingAndStartsTheSelectedElementsApplication) {
    struct Case {
        const char* name;
        Result start;  // what the application answers to StartSession
        std::int16_t state;
        std::uint8_t marked;  // the select code of the selected element
    };
    // An answer of 8 is no failure: the session stays open in state 3 and the element is marked
    // with select code 10 instead of 11.
    const std::vector<Case> cases{{"it runs", 0, 4, 11}, {"it has nothing to run", 8, 3, 10}};
    const Case& c = cases.at(index());
    {
        SCOPED_TRACE(c.name);
        calls.clear();
        results = {{kStartSessionSlot, c.start}};
        withGroupings([&] {
            ASSERT_EQ(control(kRing, ControlCode::construct), 0);
            EXPECT_EQ(state(kRing), 3) << "the session first; the start is an order of its own";
            EXPECT_EQ(heldKeys(), 1) << "keys held while an order waits";
            // Exactly one queued call, the start. More would mean that the construction had posted
            // further orders.
            EXPECT_EQ(runQueue(), 1);
            EXPECT_EQ(state(kRing), c.state);
            EXPECT_EQ(selection(kRing), 0);
            EXPECT_EQ(selected[kFirstObject], c.marked);
            EXPECT_EQ(calls, (std::vector<Call>{{kStartSessionSlot, kFirstApplication}}));
            EXPECT_EQ(readScreenParameter(kRingParameter, 2).value, 0);
        });
    }
}
INSTANTIATE_TEST_SUITE_P(Each, ASettingsPageBuildsItsGroupingAndStartsTheSelectedElementsApplicationCases, ::testing::Range(0, 2));

// In the traces below the plain numbers are machine states and those in brackets the inputs that
// lead out of them. The entry inputs agree with the table of causes further down: 5 for StartApp
// and 2 for Hide.
TEST_F(GroupingTest, ReplaysTheConstructionQueryTheApplicationStartAndTheHidingOfARunningApplication) {
    groupings.table[kReversed].flags |= GroupingFlag::initialQuery | GroupingFlag::watchState;
    withGroupings([&] {
        // Construct with the initial query: 0 (0) 8 (2) 0, waiting; the
        // answer leads 0 (4) 9 (2) 10 (3) 19 (1) 2.
        ASSERT_EQ(control(kReversed, ControlCode::construct, 3), 0);
        // While the query is open the machine is back in state 0, the same as for a grouping that
        // was never built. The held keys are what shows that a job is under way.
        EXPECT_EQ(machine(kReversed), 0);
        EXPECT_EQ(heldKeys(), 1);
        EXPECT_EQ(readScreenParameter(kReversedParameter, 0).value, 3);
        ASSERT_EQ(field_testing::FieldTest::placeUpdate(kReversedParameter, 1, 3), 0);
        EXPECT_EQ(state(kReversed), 0) << "the answer is taken by a job of its own";
        runQueue();
        EXPECT_EQ(state(kReversed), 2);

        // StartApp in state 3: 3 (5) 52 (4) 54 (1) 103 (2) 110, waiting;
        // the answer 10 leads 110 R 54 (5) 57 (3) 61 (1) 4.
        results = {{kStartSessionSlot, 8}};
        build(kRing);
        ASSERT_EQ(state(kRing), 3);
        results = {{kStartSessionSlot, kernel::kAnswerFollows}};
        GroupingSessionArgument start = session(0, 0, caller());
        // The caller is told that its answer follows, and gets it under tag 0x55 once the
        // application has reported done.
        EXPECT_EQ(grouping_startApp(kRing, kernel::argumentOf(&start)), kernel::kAnswerFollows);
        EXPECT_EQ(machine(kRing), 110);
        EXPECT_EQ(heldKeys(), 1);
        EXPECT_EQ(answer(kRing, GroupingAnswerKey::start, gi::AnswerKind::done), 0);
        EXPECT_EQ(state(kRing), 4);
        ASSERT_EQ(answers.size(), 1U);
        EXPECT_EQ(answers[0].tag, 0x55);

        // Hide in state 4: 4 (2) 66 (1) 106 (2) 113, waiting; the answer 10
        // leads 113 R 66 (5) 69 (7) 81 (1) 7.
        results = {{kSuspendSlot, kernel::kAnswerFollows}};
        std::uint8_t mode = kDrawIntoWindow;
        // Hide returns 0 at once although the application has not yet answered the suspend. State
        // 7 is reached only with that answer.
        EXPECT_EQ(grouping_hide(kRing, kernel::argumentOf(&mode)), 0);
        EXPECT_EQ(machine(kRing), 113);
        EXPECT_EQ(answer(kRing, GroupingAnswerKey::suspend, gi::AnswerKind::done), 0);
        EXPECT_EQ(state(kRing), 7);
    });
}

using AnswersOfAStartedApplicationLeadWhereTheirKindSaysCases = GroupingCases<2>;

TEST_P(AnswersOfAStartedApplicationLeadWhereTheirKindSaysCases, AnswersOfAStartedApplicationLeadWhereTheirKindSays) {
    struct Case {
        const char* name;
        std::uint8_t kind;
        Result answered;
        std::int16_t state;
    };
    // Kinds 12 and 14 are proper answers: the start did not come about, and the grouping stays in
    // its session, state 3. An end reported for an application that never ran aborts the job just
    // as an unknown kind does, and the grouping drops to state 0.
    const std::vector<Case> cases{
        {"done", 10, 0, 4},
        {"not running", 12, 0, 3},
        {"refused", 14, 0, 3},
        {"ended by itself before it ran", 13, Code::answerKind, 0},
        {"an unknown kind", 11, Code::answerKind, 0},
    };
    const Case& c = cases.at(index());
    {
        SCOPED_TRACE(c.name);
        results = {{kStartSessionSlot, kernel::kAnswerFollows}};
        withGroupings([&] {
            build(kRing);
            ASSERT_EQ(machine(kRing), 110);
            EXPECT_EQ(answer(kRing, GroupingAnswerKey::start, c.kind), c.answered);
            EXPECT_EQ(state(kRing), c.state);
        });
    }
}
INSTANTIATE_TEST_SUITE_P(Each, AnswersOfAStartedApplicationLeadWhereTheirKindSaysCases, ::testing::Range(0, 5));

using AnApplicationThatEndsByItselfIsDealtWithByTheNextJobCases = GroupingCases<3>;

TEST_P(AnApplicationThatEndsByItselfIsDealtWithByTheNextJobCases, AnApplicationThatEndsByItselfIsDealtWithByTheNextJob) {
    const std::array<std::uint8_t, 2> kinds{gi::AnswerKind::endedByItself, gi::AnswerKind::endedWithKey};
    const std::uint8_t kind = kinds.at(index());
    {
        SCOPED_TRACE(kind);
        withGroupings([&] {
            build(kRing);
            ASSERT_EQ(state(kRing), 4);
            calls.clear();
            // The key record is passed along for both kinds, so an application that merely ended
            // must not have it acted upon. For the kind with a key, 0x104 of group 8 moves the
            // selection from 0 to 1, and the start goes to application 201 instead of 200.
            GroupingKeyRecord handed{0x104, 8, 0, 0};
            AnswerRecord record{0, GroupingAnswerKey::start, kind, kernel::argumentOf(&handed)};
            EXPECT_EQ(grouping_answer(kRing, kernel::argumentOf(&record)), 0);
            runQueue();
            // With a key handed back the key is replayed: the selection moves
            // on and the application starts again on the new element.
            const std::uint16_t moved = kind == gi::AnswerKind::endedWithKey ? 1 : 0;
            EXPECT_EQ(selection(kRing), moved);
            EXPECT_EQ(state(kRing), 4);
            EXPECT_EQ(calls.back(), (Call{kStartSessionSlot, static_cast<Instance>(kFirstApplication + moved)}));
        });
    }
}
INSTANTIATE_TEST_SUITE_P(Each, AnApplicationThatEndsByItselfIsDealtWithByTheNextJobCases, ::testing::Range(0, 2));

TEST_F(GroupingTest, HidingAndShowingThePageSuspendsAndResumesTheApplicationAndRedrawsTheElements) {
    withGroupings([&] {
        build(kRing);
        ASSERT_EQ(state(kRing), 4);
        // Element 12 is the last of the ring, so finding it shown, and later hidden, tells that
        // the walk over the elements went to the end.
        EXPECT_TRUE(shown[kFirstObject + 12]);
        calls.clear();
        std::uint8_t mode = kDrawIntoWindow;
        EXPECT_EQ(grouping_hide(kRing, kernel::argumentOf(&mode)), 0);
        EXPECT_EQ(state(kRing), 7);
        EXPECT_FALSE(shown[kFirstObject]);
        EXPECT_FALSE(shown[kFirstObject + 12]);
        // Clearing the map makes sure that the select codes checked below come from the show and
        // not from the build.
        selected.clear();
        EXPECT_EQ(grouping_show(kRing, kernel::argumentOf(&mode)), 0);
        EXPECT_EQ(state(kRing), 4);
        EXPECT_TRUE(shown[kFirstObject + 12]);
        EXPECT_EQ(selected[kFirstObject], 11) << "marked as running its application";
        EXPECT_EQ(selected[kFirstObject + 1], 6);
        // One suspend and one resume and nothing else: hiding a page must neither stop the
        // application nor start it anew.
        EXPECT_EQ(calls, (std::vector<Call>{{kSuspendSlot, kFirstApplication}, {kResumeSlot, kFirstApplication}}));
    });
}

TEST_F(GroupingTest, ACursorChangeIsWrittenIntoTheCursorParameterAndToldToTheFlaggedElements) {
    constexpr std::int16_t kCursorParameter = 221;
    GroupingDefinition& d = groupings.table[kRow];
    d.flags = GroupingFlag::cursor | GroupingFlag::writeCursor;
    d.cursorParameter = kCursorParameter;
    d.lowestCursor = 1;
    d.highestCursor = 5;
    // This flag marks the element as one that is told about cursor changes. Elements 1 and 2 go
    // without it, and the check on object 131 relies on that.
    groupings.row[0].flags |= 0x0001;
    withGroupings([&] {
        ASSERT_EQ(control(kRow, ControlCode::construct, 3), 0);
        ASSERT_EQ(state(kRow), 2);
        EXPECT_EQ(grouping_readOut(kRow).cursor, 1) << "the lowest position to start with";
        // The mask says that the `element` field counts; in a grouping with a cursor it holds the
        // cursor position. Position 3 lies within the bounds 1 to 5 and is taken, while 6, tried
        // at the end, is refused.
        ChangeArgument a{kDrawIntoWindow, ChangeMask::element, 0, 0, 0, 0, N, 3, N, N, N};
        EXPECT_EQ(grouping_change(kRow, kernel::argumentOf(&a)), 0);
        EXPECT_EQ(grouping_readOut(kRow).cursor, 3);
        EXPECT_EQ(readScreenParameter(kCursorParameter, 0).value, 3);
        EXPECT_EQ(changed[kFirstObject + 30], 3) << "the element that uses the cursor";
        EXPECT_FALSE(changed.contains(kFirstObject + 31));
        a.element = 6;
        EXPECT_EQ(grouping_change(kRow, kernel::argumentOf(&a)), Code::cursorPosition);
    });
}

// ---- Drawing ----

using AStyleDrawsItsFrameOrInversionAndHidingClearsTheAreaCases = GroupingCases<4>;

TEST_P(AStyleDrawsItsFrameOrInversionAndHidingClearsTheAreaCases, AStyleDrawsItsFrameOrInversionAndHidingClearsTheArea) {
    struct Case {
        const char* name;
        GroupingStyle style;
        std::vector<std::string> picture;
    };
    const std::vector<Case> cases{
        {"a frame", {0x11, 1, 0, 0, 1, N}, {"########", "#......#", "#......#", "########"}},
        {"an inversion", {0x20, 0, 0, 0, 0, N}, {"########", "########", "########", "########"}},
    };
    const Case& c = cases.at(index());
    {
        SCOPED_TRACE(c.name);
        // The pointer leads into the local case table, which has to live until withGroupings has
        // returned.
        groupings.table[kRow].styles[0] = &c.style;
        groupings.table[kRow].defaultRectangle = {20, 20, 8, 4};
        withGroupings([&] {
            // The window must be on the display before the grouping draws, since the picture is
            // read back from the frame and not from the window.
            std::array<std::uint8_t, 3> reveal{0, 0, 1};  // the window on the display, as a menu shows it
            ASSERT_EQ(graphics::window_update(0, kernel::argumentOf(reveal.data())), 0);
            ControlArgument a{0, 3, 0, gi::kNoAnswerAddress, kDrawAndShow, 3, 0, -1, -1};
            ASSERT_EQ(grouping_control(kRow, kernel::argumentOf(&a)), 0);
            std::vector<std::string> picture;
            for (int y = 20; y < 24; ++y) picture.push_back(frameRow(y, 20, 8));
            EXPECT_EQ(picture, c.picture);
            std::uint8_t mode = kDrawAndShow;
            ASSERT_EQ(grouping_hide(kRow, kernel::argumentOf(&mode)), 0);
            // Hiding adds 3 to the state: 2 becomes 5 here, a session goes from 3 to 6 and a
            // running application from 4 to 7. Showing takes the same step back.
            EXPECT_EQ(state(kRow), 5);
            for (int y = 20; y < 24; ++y) EXPECT_EQ(frameRow(y, 20, 8), "........") << y;
        });
    }
}
INSTANTIATE_TEST_SUITE_P(Each, AStyleDrawsItsFrameOrInversionAndHidingClearsTheAreaCases, ::testing::Range(0, 2));

using ATerminationAnsweredAsNotRunningFinishesTheJobCases = GroupingCases<5>;

TEST_P(ATerminationAnsweredAsNotRunningFinishesTheJobCases, ATerminationAnsweredAsNotRunningFinishesTheJob) {
    const std::array<std::uint8_t, 3> kinds{gi::AnswerKind::done, gi::AnswerKind::notRunning, gi::AnswerKind::refused};
    const std::uint8_t kind = kinds.at(index());
    {
        SCOPED_TRACE(kind);
        results = {};
        withGroupings([&] {
            build(kRing);
            ASSERT_EQ(state(kRing), 4);
            // Set only after the build, so that the wait in machine state 109 belongs to the
            // termination and not to an earlier call.
            results = {{kTerminateSlot, kernel::kAnswerFollows}};
            ControlArgument a{6, 3, 0, gi::kNoAnswerAddress, 0, 0, 0, -1, -1};
            EXPECT_EQ(grouping_control(kRing, kernel::argumentOf(&a)), 0);
            EXPECT_EQ(machine(kRing), 109);
            // The three kinds are accepted alike, because with each of them the job has nothing
            // further to wait for. The grouping must come out of the wait and still be built, so
            // its state may not be 0.
            EXPECT_EQ(answer(kRing, GroupingAnswerKey::terminate, kind), 0);
            EXPECT_LT(machine(kRing), 8) << "back in a state between jobs";
            EXPECT_NE(state(kRing), 0);
        });
    }
}
INSTANTIATE_TEST_SUITE_P(Each, ATerminationAnsweredAsNotRunningFinishesTheJobCases, ::testing::Range(0, 3));

// ---- Orders ----

TEST_F(GroupingTest, OrdersForBusyGroupingsShareTwoRecordsAndRunWhenTheJobEnds) {
    // With both applications answering later, both groupings stay in machine state 110, and
    // whatever is sent to them next has to wait.
    results = {{kStartSessionSlot, kernel::kAnswerFollows}};
    withGroupings([&] {
        build(kRing);
        build(kReversed);
        ASSERT_EQ(machine(kRing), 110);
        ASSERT_EQ(machine(kReversed), 110);
        SelectArgument select{kDrawIntoWindow, 7};
        EXPECT_EQ(grouping_select(kRing, kernel::argumentOf(&select)), 0);
        EXPECT_EQ(grouping_select(kReversed, kernel::argumentOf(&select)), 0);
        EXPECT_EQ(grouping_waitingOrders(), 2U);
        // The ring has only one order waiting, yet its second is refused: the two records are
        // shared between the groupings and the other one holds the second record.
        EXPECT_EQ(grouping_select(kRing, kernel::argumentOf(&select)), Code::noOrderRecord);
        results = {};
        EXPECT_EQ(answer(kRing, GroupingAnswerKey::start, gi::AnswerKind::done), 0);
        EXPECT_EQ(answer(kReversed, GroupingAnswerKey::start, gi::AnswerKind::done), 0);
        // The starts are finished, but each grouping has a select order left over. Letting go of
        // the keys here would let a key overtake that order.
        EXPECT_EQ(heldKeys(), 2) << "each grouping holds the keys until its waiting order has run";
        EXPECT_EQ(runQueue(), 2);
        EXPECT_EQ(grouping_waitingOrders(), 0U);
        EXPECT_EQ(grouping_readOut(kRing).presentation >> 4, 1) << "the select code 7 took the high nibble";
        EXPECT_EQ(control(kRing) & gi::Control::busy, 0);
    });
}

TEST_F(GroupingTest, ExecuteRequestTakesThePendingSlotsInOrderAndFailsWithoutOne) {
    withGroupings([&] {
        EXPECT_EQ(grouping_executeRequest(kWholeModule, kNoArgument), Code::noOrderRecord);
        EXPECT_EQ(grouping_executeRequest(kWholeModule, 0), Code::argumentGiven);
        // A grouping whose job ends while both slots are taken is not left
        // busy with the keys held: no call is posted that could find no slot.
        build(kRing);
        // Marks both slots as taken without any order behind them, which no sequence of entry
        // calls here produces. The post must then fail cleanly: no executePosted flag and nothing
        // in the queue, since a call without a slot would find nothing to run.
        gi::module().pending = {0, 1};
        const gi::Ctx c = context(kRing);
        EXPECT_EQ(gi::postExecute(c), Code::noOrderRecord);
        EXPECT_EQ(control(kRing) & gi::Control::executePosted, 0);
        EXPECT_EQ(runQueue(), 0);
        // The slots were filled by hand and no queued call will empty them, so they are cleared by
        // hand before the shutdown.
        gi::module().pending = {gi::kNoOrder, gi::kNoOrder};
    });
}

TEST_F(GroupingTest, EntriesRefuseBadCalls) {
    withGroupings([&] {
        // Code 8 lies within the range of codes but has no use, while 12 lies beyond it; the two
        // get different results.
        ControlArgument a{8, 3, 0, gi::kNoAnswerAddress, 2, 5, 0, -1, -1};
        EXPECT_EQ(grouping_control(kRing, kernel::argumentOf(&a)), Code::controlCodeUnused);
        a.code = 12;
        EXPECT_EQ(grouping_control(kRing, kernel::argumentOf(&a)), Code::controlCode);
        a.code = 0;
        // The ring's elements run from 0 to 12, so 13 is the first index that has to be refused.
        a.firstWord = 13;
        EXPECT_EQ(grouping_control(kRing, kernel::argumentOf(&a)), Code::selectedElement);
        a.firstWord = -1;
        a.secondWord = 0;
        EXPECT_EQ(grouping_control(kRing, kernel::argumentOf(&a)), Code::cursorPosition);
        EXPECT_EQ(grouping_offline(kRing, 0), Code::argumentGiven);
        EXPECT_EQ(grouping_control(28, kNoArgument), Code::instance);
        EXPECT_EQ(grouping_error(kRing, kNoArgument), Code::errorSlot);
        EXPECT_EQ(answer(kRing, 9, 10), Code::answerKey);
        // None of the refused calls may have built anything or left a job begun.
        EXPECT_EQ(state(kRing), 0);
        ScreenInfo info{};
        // A value the entry would not write by itself, so the 0 found afterwards proves that it
        // filled the field in.
        info.screenState = 0xAA;
        EXPECT_EQ(grouping_getScreenInfo(kRing, kernel::argumentOf(&info)), 1);
        EXPECT_EQ(info.screenState, 0) << "not on the screen";
    });
}

// ---- Causes ----

TEST_F(GroupingTest, CausesGiveTheEntryInputForTheStateOrRefuse) {
    struct Case {
        const char* name;
        std::uint8_t method;
        std::int16_t state;
        std::int16_t target;
        Result result;
        std::uint8_t input;
        std::int16_t newTarget;
    };
    // Stopping is lenient and breaking is not: StopSession or StopApp with nothing to stop is
    // accepted with input 4 and an unchanged target, while BreakSession or BreakApp in the same
    // state is refused. A refusal has to leave the target as it was.
    const std::vector<Case> cases{
        {"Show before construction", ScreenSlot::show, 0, 0, Code::refusedInState, 0, 0},
        {"Show of a hidden session", ScreenSlot::show, 6, 6, 1, 1, 3},
        {"Show while constructed, hidden target", ScreenSlot::show, 1, 6, 1, 1, 3},
        {"Hide of a session", ScreenSlot::hide, 3, 3, 1, 2, 6},
        {"Online", ScreenSlot::online, 2, 2, 1, 4, 2},
        {"Destruct", ScreenSlot::destruct, 3, 3, 1, 0, 0},
        {"StartSession", GroupingSlot::startSession, 2, 2, 1, 5, 3},
        {"StartSession in a session", GroupingSlot::startSession, 3, 3, Code::refusedInState, 0, 3},
        {"StopSession without a session", GroupingSlot::stopSession, 2, 2, 1, 4, 2},
        {"BreakSession without a session", GroupingSlot::breakSession, 2, 2, Code::refusedInState, 0, 2},
        {"StartApp", GroupingSlot::startApp, 3, 3, 1, 5, 4},
        {"StopApp without an application", GroupingSlot::stopApp, 3, 3, 1, 4, 3},
        {"BreakApp", GroupingSlot::breakApp, 4, 4, 1, 3, 3},
        {"BreakApp without an application", GroupingSlot::breakApp, 3, 3, Code::refusedInState, 0, 3},
        {"Input outside a session", GroupingSlot::input, 2, 2, Code::refusedInState, 0, 2},
        {"Answer", GroupingSlot::answer, 4, 4, 1, 4, 4},
        {"a method without a cause", 15, 2, 2, Code::errorSlot, 0, 2},
    };
    withGroupings([&] {
        build(kRow);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // A context refers to the grouping's live state and does not copy it, so writing
            // through `ctx.s` puts the grouping straight into the state of the case without
            // running the machine.
            const gi::Ctx ctx = context(kRow);
            ctx.s.state = c.state;
            ctx.s.target = c.target;
            ctx.s.selected = 0;
            GroupingSessionArgument a = session(0, 0);
            std::uint8_t input = 0;
            // An answer does not come with a session argument, so it gets none here; the record
            // would be misread as an answer record.
            const Argument argument = c.method == GroupingSlot::answer ? kNoArgument : kernel::argumentOf(&a);
            EXPECT_EQ(gi::methodCause(ctx, c.method, argument, input), c.result);
            // The input means something only when a cause was accepted, so it is not looked at
            // after a refusal.
            if (c.result == 1) {
                EXPECT_EQ(input, c.input);
            }
            EXPECT_EQ(ctx.s.target, c.newTarget);
        }
        const gi::Ctx ctx = context(kRow);
        // The loop leaves a state behind that no job produced. It is set back to unbuilt, flags
        // included, so that nothing later acts on it.
        ctx.s.state = 0;
        ctx.s.target = 0;
        ctx.s.controlFlags = 0;
    });
}

// ---- Moving the selection ----

using KeysMoveTheSelectionRoundTheRingPastUnselectableElementsCases = GroupingCases<6>;

TEST_P(KeysMoveTheSelectionRoundTheRingPastUnselectableElementsCases, KeysMoveTheSelectionRoundTheRingPastUnselectableElements) {
    struct Case {
        const char* name;
        Instance g;
        std::uint16_t from;
        std::int16_t code;
        std::uint8_t group;
        std::uint16_t to;
    };
    // A roll counts links from the current element: -2 on the ring goes 0, 12, 11. On the reversed
    // ring -2 walks forward over 1 to 2, and +2 walks backward over 2 to 1. Elements 2 and 3 of
    // the ring cannot be selected, so moves that would end there carry on to 4 or, going backward,
    // to 1.
    const std::vector<Case> cases{
        {"a move key forward", kRing, 0, 0x11E, 9, 1},
        {"forward past two hidden elements", kRing, 1, 0x120, 9, 4},
        {"backward past them", kRing, 4, 0x11D, 9, 1},
        {"the edit key back round the ring", kRing, 0, 0x103, 8, 12},
        {"a roll of +2 onto a hidden element goes on", kRing, 0, 2, 20, 4},
        {"a roll of -2", kRing, 0, -2, 20, 11},
        {"a reversed roll of -2 walks forward", kReversed, 0, -2, 20, 2},
        {"a reversed roll of +2 walks backward", kReversed, 0, 2, 20, 1},
        {"a key of another group", kRing, 0, 0x11E, 7, 0},
        {"a missing link moves nothing", kRow, 0, 0x11D, 9, 0},
        {"a roll stops before a missing link", kRow, 0, 5, 20, 1},
    };
    // Objects 102 and 103 belong to the ring alone; the reversed ring's start at 120, so its three
    // elements all stay selectable.
    objects[kFirstObject + 2] = {3, 3, false};  // display style 3
    objects[kFirstObject + 3] = {0, 0, false};  // not on the screen
    const Case& c = cases.at(index());
    {
        SCOPED_TRACE(c.name);
        withGroupings([&] {
            build(c.g);
            if (c.from != 0) {
                const gi::Ctx ctx = context(c.g);
                // Puts the starting element in as a pending selection. The key after it belongs to
                // a group that moves nothing and serves only to set off a job, which then takes
                // the pending selection over.
                ctx.s.pendingSelected = c.from;
                EXPECT_EQ(key(c.g, 0x11E, 99), 0);
                runQueue();
            }
            ASSERT_EQ(selection(c.g), c.from);
            EXPECT_EQ(key(c.g, c.code, c.group), 0);
            runQueue();
            EXPECT_EQ(selection(c.g), c.to);
            EXPECT_EQ(state(c.g), 4) << "the application runs on the selected element";
        });
    }
}
INSTANTIATE_TEST_SUITE_P(Each, KeysMoveTheSelectionRoundTheRingPastUnselectableElementsCases, ::testing::Range(0, 11));

TEST_F(GroupingTest, ALeaveLinkHandsTheKeyBackToTheSessionCaller) {
    withGroupings([&] {
        // Kind 3 builds the row without a session, so that the session can be started below by a
        // caller with an address of its own. Without one there would be nobody to hand the key
        // back to.
        ControlArgument a{0, 3, 0, gi::kNoAnswerAddress, kDrawIntoWindow, 3, 0, -1, -1};
        ASSERT_EQ(grouping_control(kRow, kernel::argumentOf(&a)), 0);
        ASSERT_EQ(state(kRow), 2);
        EXPECT_EQ(kLeaveGrouping, grouping_linkAt(kRow, 0, 1)) << "leave links are kept at construction";
        EXPECT_EQ(kNoMove, grouping_linkAt(kRow, 0, 0));
        GroupingSessionArgument start = session(0, 0, caller(0x77));
        ASSERT_EQ(grouping_startSession(kRow, kernel::argumentOf(&start)), 0);
        runQueue();
        ASSERT_EQ(state(kRow), 4);
        // Drops anything answered up to here, so that what is found below comes from the leaving
        // key.
        answers.clear();
        EXPECT_EQ(key(kRow, 0x11E, 9), 0);
        runQueue();
        EXPECT_EQ(state(kRow), 2);
        // An ASSERT and not an EXPECT, because `back` on an empty vector is undefined.
        ASSERT_FALSE(answers.empty());
        EXPECT_EQ(answers.back().kind, gi::AnswerKind::endedWithKey);
        EXPECT_EQ(answers.back().tag, 0x77);
    });
}

// Keys come from the key pages, which stay while their grouping is not
// built or its session ends: such a key finds nothing to move and is
// dropped without a refusal, at once or when it has waited for a job that
// ended the session. Input itself still refuses outside a session.
std::size_t storedRefusals() {
    const kernel::ErrorStore& store = kernel::errorStore();
    std::size_t count = 0;
    // Walks the ring of stored errors from the read to the write index and wraps at its end; with
    // both equal there is nothing to count. Nothing is taken out, so two calls can be compared to
    // see whether a step added a refusal.
    for (std::size_t i = store.readIndex; i != store.writeIndex; i = (i + 1) % kernel::kErrorStoreSlots) {
        if (store.entries[i].code == Code::refusedInState) ++count;
    }
    return count;
}

TEST_F(GroupingTest, AKeyForAGroupingWithoutASessionIsDroppedWithoutARefusal) {
    withGroupings([&] {
        GroupingSessionArgument ant = session(0, 0);
        // 286 is 0x11E, the code that moves the selection forward in the other tests, here given
        // as the value.
        ant.value = 286;
        EXPECT_EQ(grouping_modifyInput(kRing, kernel::argumentOf(&ant)), 0) << "not built";
        ASSERT_EQ(control(kRing, ControlCode::construct, 3), 0);
        ASSERT_EQ(state(kRing), 2);
        EXPECT_EQ(grouping_modifyInput(kRing, kernel::argumentOf(&ant)), 0) << "built without a session";
        EXPECT_EQ(storedRefusals(), 0U);
        EXPECT_EQ(key(kRing, 0x104, 8), Code::refusedInState);
        // Taken after Input has refused, so the comparison at the end covers only what the waiting
        // key adds.
        const std::size_t refusals = storedRefusals();
        ASSERT_EQ(control(kRing, ControlCode::destruct), 0);

        build(kRing);
        ASSERT_EQ(state(kRing), 4);
        results = {{kStopSessionSlot, kernel::kAnswerFollows}};
        GroupingSessionArgument stop = session(0, 0);
        // The application's answer is held back, which keeps the job open, so the key sent next is
        // stored as an order. Once the answer has ended the session, that order finds nothing to
        // move.
        ASSERT_EQ(grouping_stopSession(kRing, kernel::argumentOf(&stop)), 0);
        EXPECT_EQ(key(kRing, 0x104, 8), 0) << "the key waits for the job";
        EXPECT_EQ(answer(kRing, GroupingAnswerKey::stop, gi::AnswerKind::done), 0);
        EXPECT_EQ(state(kRing), 2);
        runQueue();
        EXPECT_EQ(storedRefusals(), refusals) << "only Input's own refusal";
        EXPECT_EQ(selection(kRing), 0U);
        EXPECT_EQ(grouping_waitingOrders(), 0U);
        EXPECT_EQ(control(kRing) & gi::Control::busy, 0);
    });
}

TEST_F(GroupingTest, TheStateParameterMovesTheSelectionOnlyOntoElementsOfTheGrouping) {
    groupings.table[kRing].flags |= GroupingFlag::watchState;
    withGroupings([&] {
        ASSERT_EQ(field_testing::FieldTest::placeUpdate(kRingParameter, 1, 3), 0);
        build(kRing);
        ASSERT_EQ(control(kRing) & gi::Control::stateWatched, gi::Control::stateWatched);
        ASSERT_EQ(field_testing::FieldTest::placeUpdate(kRingParameter, 2, 5), 0);
        runQueue();
        EXPECT_EQ(selection(kRing), 5);
        EXPECT_EQ(state(kRing), 4);
        // The first index past the ring, one far beyond it and a negative one. A negative value
        // must be refused before it is treated as an unsigned index.
        for (const std::int16_t outside : {std::int16_t{13}, std::int16_t{40}, std::int16_t{-1}}) {
            ASSERT_EQ(field_testing::FieldTest::placeUpdate(kRingParameter, 2, outside), 0);
            runQueue();
            EXPECT_EQ(selection(kRing), 5) << outside;
        }
    });
}

// A change of the state parameter waits for the grouping's next turn; a
// page taken down meanwhile (the receiver changed the screen) leaves it
// nothing to move: it is dropped, and the keys are served again.
TEST_F(GroupingTest, AStateChangeThatWaitedFindsTheGroupingTakenDownAndIsDropped) {
    groupings.table[kRing].flags |= GroupingFlag::watchState;
    withGroupings([&] {
        ASSERT_EQ(field_testing::FieldTest::placeUpdate(kRingParameter, 1, 3), 0);
        build(kRing);
        // The queue is deliberately not run between this and the destruct, so the change is still
        // waiting when the grouping goes.
        ASSERT_EQ(field_testing::FieldTest::placeUpdate(kRingParameter, 2, 5), 0);
        ASSERT_EQ(control(kRing, ControlCode::destruct), 0);
        runQueue();
        EXPECT_TRUE(storedCodes().empty()) << ::testing::PrintToString(storedLabels());
        EXPECT_EQ(state(kRing), 0);
        EXPECT_EQ(machine(kRing), 0);
        EXPECT_EQ(heldKeys(), 0);
        build(kRing);
        EXPECT_EQ(state(kRing), 4) << "built again";
    });
}

// The digital scan's page built, its selection moved onto the marker and the
// page's grouping switched off again, all before the construction's start
// order has run: the destruct finds both records taken by that grouping. The
// change waiting before it would be dropped behind it anyway, so it gives
// its record up.
TEST_F(GroupingTest, ADestructTakesTheRecordOfAStateChangeItMakesMoot) {
    groupings.table[kRing].flags |= GroupingFlag::watchState;
    withGroupings([&] {
        ASSERT_EQ(field_testing::FieldTest::placeUpdate(kRingParameter, 1, 3), 0);
        build(kRing);
        ASSERT_EQ(control(kRing, ControlCode::destruct), 0);
        // Without a runQueue the start order keeps its record, and the change placed next takes
        // the second one. The destruct then meets two used records and would be refused if it
        // could not take one over.
        ASSERT_EQ(control(kRing, ControlCode::construct), 0);
        ASSERT_EQ(field_testing::FieldTest::placeUpdate(kRingParameter, 2, 5), 0);
        ASSERT_EQ(grouping_waitingOrders(), 2U) << "the start and the change";
        EXPECT_EQ(control(kRing, ControlCode::destruct), 0);
        // The number is the same as before, but the change has made way for the destruct.
        EXPECT_EQ(grouping_waitingOrders(), 2U) << "the start and the destruct";
        runQueue();
        EXPECT_TRUE(storedCodes().empty()) << ::testing::PrintToString(storedLabels());
        EXPECT_EQ(state(kRing), 0);
        EXPECT_EQ(grouping_waitingOrders(), 0U);
        EXPECT_EQ(control(kRing) & gi::Control::busy, 0);
        build(kRing);
        // The parameter still holds 5 although the order that announced it was dropped, and the
        // construction takes the selection from there.
        EXPECT_EQ(selection(kRing), 5) << "the dropped change is caught up with when the grouping is built";
    });
}

// ---- Presentation planning ----

TEST_F(GroupingTest, PlanningComparesTheOldAndTheNewStyle) {
    struct Case {
        const char* name;
        GroupingStyle old;
        GroupingStyle next;
        std::uint8_t oldRedraw;
        std::uint8_t newRedraw;
    };
    // A difference in inversion alone asks for no redraw on either side. For the background and
    // the fill the new mask has one bit more than the old: 0xFB with 0x04 gives 0xFF, and 0xFA
    // with 0x04 gives 0xFE.
    const std::vector<Case> cases{
        {"only the inversion differs", {0x20, 0, 0, 0, 0, N}, {0x00, 0, 0, 0, 0, N}, 0, 0},
        {"the frame width", {0x10, 1, 0, 0, 1, N}, {0x10, 1, 0, 0, 2, N}, 0xC0, 0xC0},
        {"the background colour", {0x02, 0, 1, 0, 0, N}, {0x02, 0, 2, 0, 0, N}, 0xFB, 0xFF},
        {"the fill style", {0x04, 0, 0, 1, 0, N}, {0x04, 0, 0, 2, 0, N}, 0xFA, 0xFE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy of the definition and a state of its own, so the planning runs without
        // any grouping being installed.
        GroupingDefinition d = groupings.table[kRow];
        d.styles = {&c.old, &c.next, &c.old, &c.old, &c.old, &c.old};
        gi::GroupingState s{};
        s.presentation = 0x00;
        // The high nibble picks the style, so 0x00 stands for styles[0], the old one, and 0x10 for
        // styles[1], the next.
        s.pendingPresentation = 0x10;  // style 1
        s.changeFlags = gi::Change::presentation;
        gi::planRedraw({kRow, d, s});
        EXPECT_EQ(s.oldRedraw, c.oldRedraw);
        EXPECT_EQ(s.newRedraw, c.newRedraw);
    }
}

// ---- The visible macro ----

constexpr std::int16_t kMacro = 5;
// A sequence of one element that does nothing and is also marked as the last, so it is finished
// within the call that starts it.
constexpr auto kMacroAtOnce = kernel::SequenceImage<16>{}.element(0, kernel::kCodeNop, kWholeModule, {}, kernel::SEQ_LAST);
constexpr GroupingStyle kMacroStyle{0x08, 0, 0, 0, 0, kMacro};

TEST_F(GroupingTest, AVisibleMacroThatCompletesAtOnceCountsAsDone) {
    groupings.table[kRow].styles[0] = &kMacroStyle;  // the plain visible presentation
    kernel::SequenceTable sequences{};
    // Each number in the table gets the same short sequence, so no entry is left without a
    // definition when the module is set up.
    for (std::uint16_t i = 0; i < sequences.size(); ++i) sequences[i] = kMacroAtOnce.definition(i);
    withGroupings([&] {
        // The module has to be registered and given its table before init and install. It is taken
        // out again at the end of the body, while the local table still exists.
        ASSERT_TRUE(kernel::registerModule(kernel::kCodeModule, &kernel::codeDescriptor));
        kernel::code_useSequenceTable(sequences);
        ASSERT_EQ(kernel::code_init(kWholeModule, kNoArgument), 0);
        ASSERT_EQ(kernel::code_install(kWholeModule, kNoArgument), 0);
        EXPECT_EQ(control(kRow, ControlCode::construct, 3), 0);
        EXPECT_EQ(state(kRow), 2);
        // The machine must have gone on to state 2 by itself. Waiting for a macro that is already
        // finished would leave the job open and the keys held.
        EXPECT_EQ(machine(kRow), 2);
        kernel::registerModule(kernel::kCodeModule, nullptr);
    });
}

// ---- Aborted jobs ----

using EveryAbortedJobServesTheKeysAgainAndLeavesTheGroupingUsableCases = GroupingCases<7>;

TEST_P(EveryAbortedJobServesTheKeysAgainAndLeavesTheGroupingUsableCases, EveryAbortedJobServesTheKeysAgainAndLeavesTheGroupingUsable) {
    struct Case {
        const char* name;
        std::function<Result(GroupingTest&)> abort;
        Result result;
    };
    const std::vector<Case> cases{
        {"an answer with an unknown key", [](GroupingTest&) { return answer(kRing, 9, 10); }, Code::answerKey},
        {"an element that fails its selection during the move",
         [](GroupingTest& t) {
             // Object 101 is element 1, the forward neighbour of the selected element 0. The
             // failure therefore strikes in the middle of the move and comes back as the result of
             // the key itself.
             t.failingSelect = kFirstObject + 1;
             return key(kRing, 0x11E, 9);
         },
         2990},
    };
    const Case& c = cases.at(index());
    {
        SCOPED_TRACE(c.name);
        results = {{kStartSessionSlot, kernel::kAnswerFollows}};
        objects.clear();
        withGroupings([&] {
            build(kRing);
            ASSERT_EQ(answer(kRing, GroupingAnswerKey::start, gi::AnswerKind::done), 0);
            ASSERT_EQ(state(kRing), 4);
            EXPECT_EQ(c.abort(*this), c.result);
            EXPECT_EQ(state(kRing), 0);
            EXPECT_EQ(machine(kRing), 0);
            // Both flags must be gone: busy would make later orders wait for a job that no longer
            // exists, and dispatcherDisabled would stand for keys nobody is going to release.
            EXPECT_EQ(control(kRing) & (gi::Control::busy | gi::Control::dispatcherDisabled), 0);
            EXPECT_EQ(grouping_readOut(kRing).graphicContext, N);
            EXPECT_EQ(heldKeys(), 0);
            // The causes of the failure are removed, so the second build can fail only on
            // something the aborted job left behind.
            objects.clear();
            results = {};
            failingSelect = N;
            build(kRing);
            EXPECT_EQ(state(kRing), 4) << "built again";
        });
    }
}
INSTANTIATE_TEST_SUITE_P(Each, EveryAbortedJobServesTheKeysAgainAndLeavesTheGroupingUsableCases, ::testing::Range(0, 2));

TEST_F(GroupingTest, AJobThatFailsToEnterItsKeyPageEndsInStateZeroWithTheKeysServed) {
    groupings.table[kRing].keyPage = 71;
    withGroupings([&] {
        EXPECT_NE(control(kRing, ControlCode::construct), 0);
        runQueue();
        EXPECT_EQ(state(kRing), 0);
        EXPECT_EQ(machine(kRing), 0) << "not left in a state with an action";
        // Changed while the groupings are installed; the next construction reads the definition
        // again, so no new install is needed.
        groupings.table[kRing].keyPage = N;
        build(kRing);
        EXPECT_EQ(state(kRing), 4);
    });
}

TEST_F(GroupingTest, DestructTakesTheGroupingDownAndRemoveThenSucceeds) {
    withGroupings([&] {
        build(kRing);
        EXPECT_EQ(grouping_remove(kRing, kNoArgument), Code::constructed);
        calls.clear();
        EXPECT_EQ(control(kRing, ControlCode::destruct), 0);
        runQueue();
        EXPECT_EQ(state(kRing), 0);
        // Taking the grouping down breaks the session instead of stopping it, and it does so with
        // a single call.
        EXPECT_EQ(calls, (std::vector<Call>{{kBreakSessionSlot, kFirstApplication}}));
        EXPECT_EQ(grouping_readOut(kRing).graphicContext, N);
        EXPECT_EQ(grouping_remove(kRing, kNoArgument), 0);
        // This succeeds only because the removal cleared the installed mark; otherwise it would be
        // refused with alreadyInstalled.
        EXPECT_EQ(grouping_install(kRing, kNoArgument), 0);
    });
}

}  // namespace
}  // namespace screens::grouping_testing
