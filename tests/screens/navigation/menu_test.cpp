/*
 * Checks the menu module against a small made-up menu tree, with one recording test object per
 * menu instead of real screens. A test queues orders through the module's methods or by writing
 * parameters, then runs the dispatcher until the orders are done and compares the object calls,
 * the answers and the menu chain that remains. The tables at the top are shared by the tests and
 * must be handed to the module before it is installed. Menu 9's task list may be exchanged by a
 * test, which then has to rebuild the list table before it builds menu 9. Since orders are carried
 * out in the dispatcher loop and not inside the call, expectations on their effect come after
 * settle().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/screens/navigation/menu_definitions.h"
#include "data/screens/navigation/menu_task_lists.h"
#include "kernel/core/dispatcher_loop.h"
#include "kernel/machines/action_list.h"
#include "kernel/machines/automaton.h"
#include "paramdb/screen_parameters/parameter.h"
#include "kernel/sequences/stored_answer_address.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "paramdb/units/unit_neighbour_modules.h"
#include "screens/navigation/menu.h"
#include "screens/fields/parameter_value.h"
#include "screens/navigation/operation_argument.h"
#include "screens/screen_modules.h"
#include "tests/paramdb/screen_parameter_fixture.h"

namespace screens {
namespace {

using kernel::kNoArgument;
using kernel::kWholeModule;
using kernel::testing::kTestModule;
namespace Kind = MenuOrderKind;

// Method slots of the test module: the menus' objects are called at the first, stored answers
// arrive at the second, and the third ends the dispatcher loop so that a test gets control back.
constexpr std::uint8_t kObjectSlot = 1;
constexpr std::uint8_t kAnswerSlot = 3;
constexpr std::uint8_t kStopSlot = 4;
// Fills the table fields that name nothing: a menu without a parent, a state without a menu, a
// task without a condition parameter.
constexpr std::int16_t N = -6;
// A menu with this state leaves the menu state as it finds it, so building it asks the receiver
// for nothing.
constexpr std::int16_t U = kStateUnchanged;

// A small menu tree without windows, key pages or macros, so that only the
// menu module's own work shows: 0 the base; 1 a main screen (state 3) with
// 2 (state 4) and 3 below it; 4 an overlay; 5 a pop-up; 6 with 7 a second
// tree; 8 a root full-screen menu; 59 the remote screen (state 36). Every
// menu's list calls one test object whose instance is the menu's number
// (menu 9's list is set by a test).
constexpr std::int16_t kRemoteState = 36;
// The flags come last here so that they can default to 0, although they stand second in the
// record.
constexpr MenuDefinition menuOf(MenuKind kind, std::int16_t parent, std::int16_t state, std::uint16_t flags = 0) {
    return {kind, flags, 1, parent, state, N, N, 0, N, N, 1};
}
// The numbers not named below stay parentless pop-ups, so that menu 9 can be built without an
// entry of its own. Only menu 8 carries flag 0x0002, which makes home and clear stop at it; menu 0
// does not have it and is taken down by home.
const MenuDefinitionTable kTestMenus = [] {
    MenuDefinitionTable t{};
    t.fill(menuOf(MenuKind::popUp, N, U));
    t[0] = menuOf(MenuKind::fullScreen, N, U);
    t[1] = menuOf(MenuKind::fullScreen, N, 3);
    t[2] = menuOf(MenuKind::fullScreen, 1, 4);
    t[3] = menuOf(MenuKind::fullScreen, 2, U);
    t[4] = menuOf(MenuKind::overlay, N, U);
    t[5] = menuOf(MenuKind::popUp, N, U);
    t[6] = menuOf(MenuKind::fullScreen, N, U);
    t[7] = menuOf(MenuKind::fullScreen, 6, U);
    t[8] = menuOf(MenuKind::fullScreen, N, U, 0x0002);
    t[59] = menuOf(MenuKind::fullScreen, N, kRemoteState);
    return t;
}();
// The reverse of the state column in kTestMenus, and the two must agree: menu 1 has state 3, so
// entry 3 holds 1. A state left at N, such as 16, has no menu and starts no order.
const MenuStateTable kTestStates = [] {
    MenuStateTable t{};
    t.fill(N);
    t[3] = 1;
    t[4] = 2;
    t[kRemoteState] = 59;
    return t;
}();

constexpr TaskArguments kObjectArguments{0x00, 0x0A, 0x06, 0xFF, 0xFA, 0xFF, 0xFF, 0x02};
// An unconditional task. The instance is the only thing that differs between probes, so it is what
// identifies an object in the recorded calls.
constexpr MenuTask probe(std::int16_t instance) {
    return {{kTestModule, kObjectSlot}, instance, N, N, -1, 0, TaskFlag::noCondition, kObjectArguments, 0};
}
// A task whose object is wanted only while the parameter compares with the value as the flag says:
// with shownOnEqual and value 1 it is built at 1 and taken down at 0.
constexpr MenuTask probeIf(std::int16_t instance, std::int16_t parameter, std::int16_t value, std::uint16_t flag) {
    return {{kTestModule, kObjectSlot}, instance, parameter, N, 0, value, flag, kObjectArguments, 0};
}
// Opens a block of tasks under a common condition. A block entry calls no object and counts as not
// enabled even while its block is open, but it takes up an index in the list like the other tasks.
constexpr MenuTask blockBegin(std::int16_t parameter, std::int16_t value, std::uint16_t flag = TaskFlag::blockOnEqual) {
    return {kBlockEntry, N, parameter, N, 0, value, flag, kObjectArguments, 0};
}
constexpr MenuTask blockEnd() { return {kBlockEntry, N, N, N, -1, 0, TaskFlag::blockEnd, kObjectArguments, 0}; }

// The list table keeps pointers into this array, so it needs static storage and must not be
// changed into a local of testLists.
const std::array<MenuTask, kMenus> kOneObjectEach = [] {
    std::array<MenuTask, kMenus> tasks{};
    for (std::size_t m = 0; m < kMenus; ++m) tasks[m] = probe(static_cast<std::int16_t>(m));
    return tasks;
}();

// Menu 9's list, set by the tests of conditions.
std::vector<MenuTask> menuNineTasks;

// Takes the address and the length of menuNineTasks as they are now. Assigning to that vector may
// move or resize it, so the table has to be made again after each change, before menu 9 is built.
MenuTaskListTable testLists() {
    MenuTaskListTable t{};
    for (std::size_t m = 0; m < kMenus; ++m) t[m] = {&kOneObjectEach[m], 1, static_cast<std::uint16_t>(m)};
    t[9] = {menuNineTasks.data(), static_cast<std::uint16_t>(menuNineTasks.size()), 100};
    return t;
}
// SetUp hands this object to the module once. Tests that change menu 9's list assign to it in
// place and do not hand it over again, so they depend on the module reading this very object.
MenuTaskListTable lists;

// A navigation argument as stored sequences and softkeys pass it, with an
// answer to the test module's answer slot when `tag` is given.
OperationArgumentBytes orderArgument(std::int16_t kind, std::optional<std::uint16_t> tag = std::nullopt) {
    OperationArgumentBytes bytes{};
    // The kind is stored high byte first. The cast to unsigned comes before the shift so that
    // negative kinds split cleanly: -7 is 0xFFF9 and gives 0xFF, then 0xF9.
    bytes[0] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(kind) >> 8);
    bytes[1] = static_cast<std::uint8_t>(kind);
    // Without a tag the address says that nobody is answered, so such an order adds nothing to the
    // recorded answers.
    const kernel::StoredAnswerAddress answer =
        tag ? kernel::storedAnswerAddress({kTestModule, kAnswerSlot}, 12, *tag)
            : kernel::storedAnswerAddress(kernel::kStoredNobodyAnswered, 0xFF, kernel::kNone, 0);
    std::copy(answer.begin(), answer.end(), bytes.begin() + 11);
    bytes[20] = 3;
    return bytes;
}

// The argument the key automaton hands a key's method, with `value` from
// the automaton's table.
kernel::AutomatonCallArgs keyArgument(std::int16_t value) {
    // A key waits for no answer, so the address in its argument names nobody.
    return {value, N, {}, {kernel::kNobodyAnswered, 0, 0, 0}, 3};
}

struct ObjectCall {
    Instance instance;
    std::uint8_t code;
    // Also supplies the equality that the comparison of whole call lists needs.
    auto operator<=>(const ObjectCall&) const = default;
};

// Keeps what the objects and the answer slot receive, and lets a test choose through `reactions`
// what a given object returns. Calls and answers are recorded in the order they arrive, so the
// expected lists check the sequence as well as the content.
class MenuTest : public paramdb::testing::ScreenParameterTest {
protected:
    void SetUp() override {
        ScreenParameterTest::SetUp();
        registerScreenModules();
        lists = testLists();
        // The tables must be in place before withMenus runs menu_init and menu_install. A test
        // that needs other definitions replaces them between SetUp and withMenus.
        menu_useDefinitions(kTestMenus, kTestStates, lists);
        calls.clear();
        answers.clear();
        method(kObjectSlot) = [this](Instance instance, Argument argument) {
            // Recorded before the reaction is looked up, so a call that the object answers with an
            // error shows in the list too. An object without a reaction is done at once.
            calls.push_back({instance, kernel::recordAt<const ControlArgument>(argument).code});
            const auto reaction = reactions.find(instance);
            return reaction == reactions.end() ? kernel::kDone : reaction->second(argument);
        };
        method(kAnswerSlot) = [this](Instance, Argument argument) {
            answers.push_back(kernel::recordAt<const kernel::AnswerRecord>(argument));
            return kernel::kDone;
        };
        method(kStopSlot) = [](Instance, Argument) { return kernel::dispatcher_exitLoop(kWholeModule, kNoArgument); };
    }

    void TearDown() override {
        // The definitions in use and menuNineTasks outlive the fixture, so both are put back here;
        // otherwise the next test in the same program would start with this one's menus.
        menu_useDefinitions(romdata::kMenuDefinitions, romdata::kMenuStateTable, romdata::kMenuTaskLists);
        menuNineTasks.clear();
        reactions.clear();
        ScreenParameterTest::TearDown();
    }

    // Runs `body` with the parameters installed and the menus installed.
    void withMenus(const std::function<void()>& body) {
        inFrameworkProcess([&] {
            // The parameters come first because the menus hang their actions on them, then the key
            // automaton, then the menus. A failed assertion leaves only the function it stands in,
            // so a failure inside installAll has to be passed on here to keep the body from
            // running on a half-installed system.
            ASSERT_NO_FATAL_FAILURE(installAll());
            ASSERT_EQ(kernel::automat_init(kWholeModule, kNoArgument), 0);
            ASSERT_EQ(menu_init(kWholeModule, kNoArgument), 0);
            ASSERT_EQ(menu_install(kWholeModule, kNoArgument), 0);
            body();
        });
    }

    // Starts the menus afresh within one framework process.
    static void resetMenus() {
        // With wish and state both at 0 no request to the receiver is left open that would hold
        // the keys, and state 0 has no menu, so the writes build nothing. Throughout these tests a
        // result below 100 means the call was accepted.
        ASSERT_LT(place(PAR_MENU_SELECTION, 0, 0), 100);
        ASSERT_LT(place(PAR_MENU_SELECTION, 1, 0), 100);
        // menu_install attaches the actions on both parameters again, so the ones from the
        // previous round are deleted first.
        kernel::ActionRequest state{menu_stateAction, kernel::kSpecialInstance, 0x80};
        paramdb::parameter_deleteAction(PAR_MENU_SELECTION, kernel::argumentOf(&state));
        kernel::ActionRequest goTo{menu_userbaseAction, kernel::kSpecialInstance, 0x80};
        paramdb::parameter_deleteAction(PAR_GOTO_MENU, kernel::argumentOf(&goTo));
        ASSERT_EQ(menu_init(kWholeModule, kNoArgument), 0);
        ASSERT_EQ(menu_install(kWholeModule, kNoArgument), 0);
    }

    // Serves the queues until every order is done, answering for the
    // receiver when an order waits for the menu state it asked for.
    void settle() {
        // An order that waits for the receiver needs more than one round. The limit turns an order
        // that never finishes into a failed expectation below instead of an endless loop.
        for (int round = 0; round < 10; ++round) {
            // dispatcher_start returns when the stop method ends the loop, so each round has to
            // post its stop call before starting it.
            ASSERT_EQ(postCall(7, kStopSlot), 0);
            kernel::dispatcher_start(kWholeModule, kNoArgument);
            if (menu_isIdle()) break;
            // Element 0 is the state the menus wish for, element 1 the state the receiver is in.
            // With wish 4 and state 3, the 4 is copied to element 1 as if the receiver had
            // followed, and the next round carries the order on.
            const std::int16_t wanted = readScreenParameter(PAR_MENU_SELECTION, 0).value;
            if (wanted != readScreenParameter(PAR_MENU_SELECTION, 1).value) {
                ASSERT_LT(place(PAR_MENU_SELECTION, 1, wanted), 100);
            }
        }
        // Checked at the end of each settle, so every test that settles also proves that its
        // orders gave the key input back.
        EXPECT_TRUE(menu_isIdle());
        EXPECT_EQ(kernel::dispatcher_disableCount(kernel::kSpecialInstance), 0) << "key input held back";
    }

    // Pushes the menus from the bottom to the top. A push does not build missing parents, so the
    // chain is exactly the list given. The calls made while building are dropped, which leaves the
    // test with those of its own order.
    void buildChain(std::initializer_list<std::int16_t> menus) {
        for (const std::int16_t m : menus) ASSERT_LT(menu_goTo(m, kNoArgument), 100);
        settle();
        calls.clear();
    }

    // Writes one element through the regular update path, so that the actions attached to the
    // parameter run as they would for a real change. The access record points at this function's
    // own copy of the value, which exists only until the return.
    static Result place(std::int16_t parameter, std::uint16_t element, std::int16_t value) {
        paramdb::ParameterPlaceAccess access{3, kernel::kNone, 0, element, &value, 2, 0};
        return paramdb::parameter_place_update(parameter, kernel::argumentOf(&access));
    }

    // Walks from the current menu down through the previous ones and puts each in front, so the
    // result reads from bottom to top: 2, then 1, then 0 gives {0, 1, 2}. A chain that loops ends
    // at 21 entries and so fails the comparison instead of hanging the test.
    std::vector<std::int16_t> chain() const {
        std::vector<std::int16_t> menus;
        // A chain that loops back on itself is cut where it starts to repeat.
        for (std::int16_t m = menu_currentMenu(); m != kernel::kNone && menus.size() <= 20; m = menu_previousMenu(m)) {
            menus.insert(menus.begin(), m);
        }
        return menus;
    }

    std::vector<ObjectCall> calls;
    std::vector<kernel::AnswerRecord> answers;
    // Keyed by object instance; the value returned is the object's answer to the menu, for
    // construct and destruct alike.
    std::map<Instance, std::function<Result(Argument)>> reactions;
};

// ---- Orders (9.113) and the go-to family (9.114) ----

struct OrderCase {
    const char* name;
    // Pushed bottom to top before the order; the calls this causes are not part of the expected
    // ones.
    std::vector<std::int16_t> chain;
    std::function<Result()> order;
    std::vector<ObjectCall> calls;  // in order: 1 destruct, 0 construct
    std::vector<std::int16_t> after;
};

TEST_F(MenuTest, EachOrderKindTakesDownAndBuildsTheMenusItsKindNames) {
    // Static, so that the lambdas in the table can use them without a capture and they stay alive
    // after the call that passes their address.
    static OperationArgumentBytes goTo = orderArgument(Kind::goTo);
    static OperationArgumentBytes upTwo = orderArgument(Kind::upTwo);
    // A kind that is a plain menu number means down to that menu: 1 on the chain {0, 1, 2, 3}
    // leaves {0, 1}.
    static OperationArgumentBytes downToOne = orderArgument(1);
    // The expected calls follow from what is visible. Going from {0, 1, 2} to 7, menus 0 and 1 are
    // already hidden, so only 2 gets a destruct; then 6, the parent of 7, is built, hidden again
    // by 7, and 7 is built. Up two from the same chain destructs 2, drops the hidden 1 without a
    // call and constructs 0 again.
    const std::vector<OrderCase> cases{
        {"go to the current menu", {0, 1}, [] { return menu_goTo(1, kernel::argumentOf(goTo.data())); }, {}, {0, 1}},
        // A full-screen menu hides the one below it (its objects are taken
        // down) and shows it again when it goes; a hidden menu that is
        // taken down has no object left to call.
        {"go to a child", {0, 1}, [] { return menu_goTo(2, kernel::argumentOf(goTo.data())); }, {{1, 1}, {2, 0}},
         {0, 1, 2}},
        {"go to a grandchild builds its missing parent first",
         {0, 1},
         [] { return menu_goTo(3, kernel::argumentOf(goTo.data())); },
         {{1, 1}, {2, 0}, {2, 1}, {3, 0}},
         {0, 1, 2, 3}},
        {"go to an unrelated menu takes the whole chain down",
         {0, 1, 2},
         [] { return menu_goTo(7, kernel::argumentOf(goTo.data())); },
         {{2, 1}, {6, 0}, {6, 1}, {7, 0}},
         {6, 7}},
        {"push without argument", {0, 1}, [] { return menu_goTo(7, kNoArgument); }, {{1, 1}, {7, 0}}, {0, 1, 7}},
        {"push a menu that stands lower in the chain moves it to the top",
         {0, 1, 2},
         [] { return menu_goTo(1, kNoArgument); },
         {{2, 1}, {1, 0}},
         {0, 2, 1}},
        {"up", {0, 1, 2}, [] { return menu_up(-1, kNoArgument); }, {{2, 1}, {1, 0}}, {0, 1}},
        {"up from a key (ESC)", {0, 1, 2}, [] {
             static kernel::AutomatonCallArgs escape = keyArgument(Kind::up);
             return menu_up(-1, kernel::argumentOf(&escape));
         }, {{2, 1}, {1, 0}}, {0, 1}},
        {"up two", {0, 1, 2}, [] { return menu_up(-1, kernel::argumentOf(upTwo.data())); }, {{2, 1}, {0, 0}}, {0}},
        {"down to a menu", {0, 1, 2, 3}, [] { return menu_up(-1, kernel::argumentOf(downToOne.data())); },
         {{3, 1}, {1, 0}}, {0, 1}},
        {"home without a root takes everything down", {0, 1, 2}, [] { return menu_home(-2, kNoArgument); },
         {{2, 1}}, {}},
        {"home stops at a root", {8, 1, 2}, [] { return menu_home(-2, kNoArgument); }, {{2, 1}, {8, 0}}, {8}},
        {"clear and go to", {8, 1}, [] { return menu_clearAndGoTo(2, kNoArgument); }, {{1, 1}, {2, 0}}, {8, 2}},
        {"stop a pop-up", {0, 1, 5}, [] { return menu_stopSession(5, kNoArgument); }, {{5, 1}}, {0, 1}},
        {"a pop-up is built outside the chain", {0, 1}, [] { return menu_controlOrder(5, kNoArgument); }, {{5, 0}},
         {0, 1}},
    };
    withMenus([&] {
        for (const OrderCase& c : cases) {
            SCOPED_TRACE(c.name);
            resetMenus();
            for (const std::int16_t m : c.chain) ASSERT_LT(menu_goTo(m, kNoArgument), 100);
            settle();
            calls.clear();
            ASSERT_LT(c.order(), 100);
            settle();
            EXPECT_EQ(calls, c.calls);
            EXPECT_EQ(chain(), c.after);
        }
    });
    // The message is evaluated only if the check fails, so front() is not reached on an empty
    // list.
    EXPECT_TRUE(storedCodes().empty()) << storedCodes().front();
}

// A go-to and a control order (a softkey that opens a box and stays
// active until the box goes) are both answered twice.
struct BuildingMethod {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must differ between the entries.
    const char* name;
    kernel::Method method;
};
class MenuBuildingTest : public MenuTest, public ::testing::WithParamInterface<BuildingMethod> {};

TEST_P(MenuBuildingTest, AnOrderAnswersWhenDoneAndTheMenuAnswersAgainWhenItIsTakenDown) {
    OperationArgumentBytes push = orderArgument(Kind::push, 0x1234);
    Result result = -1;
    // Starts at a value the checks below refuse, so a body that stops early is not taken for an
    // order without an early answer.
    std::size_t answersBeforeLoop = 99;
    withMenus([&] {
        result = GetParam().method(1, kernel::argumentOf(push.data()));
        answersBeforeLoop = answers.size();
        settle();
        // The first answer says that the menu is up. It has to be there before the menu is taken
        // down, or the two answers could not be told apart by their cause.
        ASSERT_EQ(answers.size(), 1U);
        ASSERT_LT(menu_up(-2, kNoArgument), 100);
        settle();
    });
    EXPECT_EQ(result, kernel::kAnswerFollows);
    EXPECT_EQ(answersBeforeLoop, 0U) << "the order is done later, not inside the call";
    ASSERT_EQ(answers.size(), 2U);
    // Both answers carry the tag of the one order that built the menu, which lets the sender match
    // the later one too.
    EXPECT_EQ(answers[0].tag, 0x1234);
    EXPECT_EQ(answers[0].kind, kernel::kAnswerKindDone);
    EXPECT_EQ(answers[1].tag, 0x1234);
    EXPECT_EQ(answers[1].kind, 13) << "taken down";
    EXPECT_EQ(menu_currentMenu(), kernel::kNone);
}

INSTANTIATE_TEST_SUITE_P(Methods, MenuBuildingTest,
                         ::testing::Values(BuildingMethod{"goTo", menu_goTo},
                                           BuildingMethod{"controlOrder", menu_controlOrder}),
                         [](const auto& built) { return std::string(built.param.name); });

TEST_F(MenuTest, TheRingTakesFiftyOrdersAndRefusesTheNext) {
    std::vector<Result> results;
    withMenus([&] {
        // The loop does not run in between, so nothing leaves the ring: calls 1 to 50 return 0 and
        // the 51st finds it full.
        for (int i = 0; i < 51; ++i) results.push_back(menu_controlOrder(5, kNoArgument));
        EXPECT_FALSE(menu_isIdle());
        // The keys are held once for as long as orders are waiting, not once per order; a count of
        // 50 would need as many releases.
        EXPECT_EQ(kernel::dispatcher_disableCount(kernel::kSpecialInstance), 1);
        settle();
    });
    ASSERT_EQ(results.size(), 51U);
    EXPECT_EQ(std::count(results.begin(), results.end(), 0), 50);
    EXPECT_EQ(results.back(), MenuCode::ringFull);
}

TEST_F(MenuTest, RefusesMenusOutsideTheTableKindsOutsideTheListAndUndefinedControlCodes) {
    // Used below with menu 3, which is in the table, so that the kind is the only reason to
    // refuse.
    OperationArgumentBytes unknown = orderArgument(-7, 1);
    withMenus([&] {
        EXPECT_EQ(menu_goTo(60, kNoArgument), MenuCode::menuRange);
        EXPECT_EQ(menu_goTo(-1, kNoArgument), MenuCode::menuRange);
        EXPECT_EQ(menu_goTo(3, kernel::argumentOf(unknown.data())), MenuCode::unknownKind);
        for (const std::uint8_t code : {std::uint8_t{6}, std::uint8_t{7}}) {
            ControlArgument control{code, 1, N, {}, 0, 0, 0, 0, 0};
            EXPECT_EQ(menu_control(5, kernel::argumentOf(&control)), MenuCode::noSuchMethod);
        }
        // A refused call must leave no order in the ring.
        EXPECT_TRUE(menu_isIdle());
        EXPECT_EQ(menu_remove(0, kNoArgument), MenuCode::noSuchMethod);
        EXPECT_EQ(menu_install(3, kNoArgument), MenuCode::installInstance);
    });
}

TEST_F(MenuTest, SyncAnswersAtOnceWhenMetAndOtherwiseOnceAnOrderHasReachedTheState) {
    // For sync the kind field holds the condition waited for: 2 is met when the menu is built, 0
    // when it has been taken down, and 1 is refused. The tags differ so that the answer shows
    // which call it belongs to.
    OperationArgumentBytes built = orderArgument(2, 7);
    OperationArgumentBytes takenDown = orderArgument(0, 8);
    OperationArgumentBytes refused = orderArgument(1, 9);
    std::vector<Result> results;
    withMenus([&] {
        buildChain({0, 1});
        results.push_back(menu_sync(1, kernel::argumentOf(built.data())));
        results.push_back(menu_sync(1, kernel::argumentOf(refused.data())));
        results.push_back(menu_sync(kernel::kSpecialInstance, kernel::argumentOf(built.data())));
        results.push_back(menu_sync(1, kNoArgument));
        ASSERT_LT(menu_controlOrder(5, kNoArgument), 100);  // an order that runs
        // Menu 1 is still up at this moment, so the call returns that an answer follows, and the
        // up order after it brings that answer about.
        results.push_back(menu_sync(1, kernel::argumentOf(takenDown.data())));
        ASSERT_LT(menu_up(-2, kNoArgument), 100);
        settle();
    });
    EXPECT_EQ(results, (std::vector<Result>{0, MenuCode::badSync, 0, MenuCode::noArgument, kernel::kAnswerFollows}));
    // Only the call that had to wait is answered through the slot; those met at once have their
    // result as the return value and send nothing more.
    ASSERT_EQ(answers.size(), 1U);
    EXPECT_EQ(answers[0].tag, 8);
    EXPECT_EQ(menu_constructionState(1), 4U);
}

// ---- Objects and their answers (9.131) ----

struct AnswerCase {
    Result answer;
    // The object promises an answer and sends it from a later dispatcher call, so the menu has to
    // stop in its list and go on when the answer comes.
    bool answersLater;
    std::vector<ObjectCall> calls;
    std::uint32_t state;  // of menu 7 afterwards
    // Whether the case adds the code objectGoesOnLater to the error store.
    bool failed;
};

TEST_F(MenuTest, ObjectAnswersDuringConstructAndDestructPasses) {
    // Answer 4 ends the construct pass with a stored error, so the object was never built and gets
    // no destruct call. The other three let the pass finish, and the object is called once for
    // each pass.
    const std::vector<AnswerCase> cases{
        {0, false, {{7, 0}, {7, 1}}, 4, false},
        {6, true, {{7, 0}, {7, 1}}, 4, false},
        {4, false, {{7, 0}}, 4, true},
        {12, false, {{7, 0}, {7, 1}}, 4, false},
    };
    withMenus([&] {
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.answer);
        resetMenus();
        calls.clear();
        // The error store is not emptied between the cases, so a case is judged by whether the
        // count grows.
        const auto reportedBefore = std::ranges::count(storedCodes(), MenuCode::objectGoesOnLater);
        reactions[7] = [&](Argument argument) -> Result {
            if (!c.answersLater) return c.answer;
            const ControlArgument& control = kernel::recordAt<const ControlArgument>(argument);
            // Record and address are static because the method in slot 5 reads them after this
            // reaction has returned. The tag is taken from the call's own answer address, so
            // construct and destruct each get the answer meant for them.
            static kernel::AnswerRecord record{};
            record = {0, control.answer.tag, kernel::kAnswerKindDone, kernel::kNoAnswerData};
            static kernel::AnswerAddress address{};
            address = control.answer;
            // The method is set only after the call is posted, which is early enough, since the
            // posted call is served when the dispatcher gets control back.
            EXPECT_EQ(postCall(7, 5, 0), 0);
            method(5) = [](Instance, Argument) { return kernel::answerTo(address, record); };
            return c.answer;
        };
        ASSERT_LT(menu_goTo(7, kNoArgument), 100);
        settle();
        ASSERT_LT(menu_stopSession(7, kNoArgument), 100);
        settle();
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(menu_constructionState(7), c.state);
        EXPECT_EQ(std::ranges::count(storedCodes(), MenuCode::objectGoesOnLater) > reportedBefore, c.failed);
    }
    });
}

TEST_F(MenuTest, AFailingOrderIsAnsweredWithItsErrorAndTheModuleServesTheKeysAgain) {
    OperationArgumentBytes push = orderArgument(Kind::push, 3);
    reactions[2] = [](Argument) -> Result { return 2345; };
    withMenus([&] {
        buildChain({0, 1});
        ASSERT_EQ(menu_goTo(2, kernel::argumentOf(push.data())), kernel::kAnswerFollows);
        ASSERT_LT(menu_controlOrder(5, kNoArgument), 100);
        settle();
    });
    // One answer only: menu 2 never came up, so there is no second one for its being taken down.
    ASSERT_EQ(answers.size(), 1U);
    EXPECT_EQ(answers[0].result, 2345);
    EXPECT_EQ(menu_constructionState(5), 1U) << "the order behind it ran";
}

// A box whose object cannot be built (a list whose editor finds no free
// record) is not left half up: its key page, pushed ahead of its objects,
// goes with the abandoned order, and the box comes up when it is asked
// for again.
std::size_t entriesOf(std::int16_t automaton) {
    std::size_t found = 0;
    for (std::size_t stack = 0; stack < kernel::kAutomatonStacks; ++stack) {
        for (std::size_t entry = 0; entry < kernel::automat_stackDepth(stack); ++entry) {
            const std::int32_t held = kernel::automat_stackEntry(stack, entry);
            // The low 16 bits hold the automaton number, and an entry counts only if bit 16 is set
            // as well: for automaton 21, 0x00010015 counts and 0x00000015 does not.
            if (static_cast<std::int16_t>(held & 0xFFFF) == automaton && ((held >> 16) & 0x01) != 0) ++found;
        }
    }
    return found;
}

TEST_F(MenuTest, ABoxWhoseObjectFailsLeavesNoKeyPageBehind) {
    constexpr std::int16_t kListPage = 21;
    MenuDefinitionTable menus = kTestMenus;
    menus[5].keyPage = kListPage;
    menus[5].keyPageArgument = 4;
    // Replaces the tables from SetUp before withMenus installs the menus; `lists` stays the same,
    // so menu 5 still has its one object.
    menu_useDefinitions(menus, kTestStates, lists);
    reactions[5] = [](Argument) -> Result { return 2345; };
    withMenus([&] {
        // withMenus only initialises the key automaton. Tests that look at key pages or hand the
        // panel over install it themselves.
        ASSERT_EQ(kernel::automat_install(kWholeModule, kNoArgument), 0);
        buildChain({0, 1});
        ASSERT_LT(menu_controlOrder(5, kNoArgument), 100);
        settle();
        EXPECT_FALSE(menu_isBuilt(5));
        EXPECT_EQ(entriesOf(kListPage), 0U) << "the failed box's key page";
        reactions.clear();
        ASSERT_LT(menu_controlOrder(5, kNoArgument), 100);
        settle();
        EXPECT_TRUE(menu_isBuilt(5));
        // Exactly one entry: a page left over from the failed attempt would make it two.
        EXPECT_EQ(entriesOf(kListPage), 1U);
    });
}

TEST_F(MenuTest, UpOnAOneMenuChainLeavesTheMenuStateAsItIs) {
    std::int16_t state = -1;
    withMenus([&] {
        buildChain({1});
        ASSERT_LT(menu_up(-1, kNoArgument), 100);
        settle();
        state = readScreenParameter(PAR_MENU_SELECTION, 0).value;
    });
    EXPECT_TRUE(storedCodes().empty());
    EXPECT_EQ(menu_currentMenu(), kernel::kNone);
    // No menu is left to supply a new state, so the 3 of the menu just taken down stays as the
    // wish.
    EXPECT_EQ(state, 3);
}

TEST_F(MenuTest, AnAnswerThatReachesAMenuWithoutARunningTaskIsIgnored) {
    withMenus([&] {
        buildChain({0, 1});
        kernel::AnswerRecord stray{0, 0, kernel::kAnswerKindDone, kernel::kNoAnswerData};
        // Called directly, outside the loop, with an answer nobody asked for. Returning 0 without
        // touching the task list keeps a late answer from calling objects a second time.
        EXPECT_EQ(menu_doTaskConstruct(1, kernel::argumentOf(&stray)), 0);
        EXPECT_EQ(menu_doTaskDestruct(1, kernel::argumentOf(&stray)), 0);
        EXPECT_EQ(menu_doTaskUpdate(1, kernel::argumentOf(&stray)), 0);
    });
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(menu_constructionState(1), 1U);
    EXPECT_TRUE(storedCodes().empty());
}

TEST_F(MenuTest, ASubMenuObjectBuildsBeforeTheRestOfItsParentsList) {
    // The middle task calls the menu module itself with menu 5 as the instance. Menu 9 must wait
    // until that menu is up before it goes on, so object 5 is expected between 90 and 91.
    menuNineTasks = {probe(90), {{kMenuModule, 6}, 5, N, N, -1, 0, TaskFlag::noCondition, kObjectArguments, 0},
                     probe(91)};
    lists = testLists();
    withMenus([&] {
        ASSERT_LT(menu_goTo(9, kNoArgument), 100);
        settle();
    });
    EXPECT_EQ(calls, (std::vector<ObjectCall>{{90, 0}, {5, 0}, {91, 0}}));
    EXPECT_EQ(menu_constructionState(5), 1U);
    EXPECT_EQ(menu_constructionState(9), 1U);
}

// ---- Conditions (9.115) ----

struct ConditionCase {
    const char* name;
    std::vector<MenuTask> tasks;
    std::vector<std::pair<std::int16_t, std::int16_t>> values;  // parameter, value
    // One value for each entry of `tasks`, the block entries included, since menu_objectEnabled
    // counts them too.
    std::vector<bool> enabled;
};

TEST_F(MenuTest, ConditionsAndNestedBlocksDecideWhichObjectsAreBuilt) {
    const std::int16_t A = PAR_SQUELCH_STATE;
    const std::int16_t B = PAR_TONE_STATE;
    // In the second case A is 1 and B is 0: the outer block is open and the inner one closed, so
    // objects 1 and 2 are off although the condition of 1 holds by itself. Object 3 lies behind
    // the inner end and object 4 behind the outer one, and both are on. In the third case the
    // outer block is closed, and the true condition of the inner one cannot open it.
    const std::vector<ConditionCase> cases{
        {"flags on equality and difference",
         {probeIf(1, A, 1, TaskFlag::shownOnEqual), probeIf(2, A, 1, TaskFlag::shownOnDifference), probe(3)},
         {{A, 1}},
         {true, false, true}},
        {"two blocks deep, then the object after the block",
         {blockBegin(A, 1), blockBegin(B, 1), probeIf(1, A, 1, TaskFlag::shownOnEqual), probe(2), blockEnd(),
          probe(3), blockEnd(), probe(4)},
         {{A, 1}, {B, 0}},
         {false, false, false, false, false, true, false, true}},
        {"a difference block on equal values disables its nested blocks",
         {blockBegin(A, 1, TaskFlag::blockOnDifference), blockBegin(B, 0), probe(1), blockEnd(), blockEnd(), probe(2)},
         {{A, 1}, {B, 0}},
         {false, false, false, false, false, true}},
        {"the last entry of an unclosed block is decided like the others",
         {blockBegin(A, 1), probe(1)},
         {{A, 0}},
         {false, false}},
    };
    withMenus([&] {
        for (const ConditionCase& c : cases) {
            SCOPED_TRACE(c.name);
            menuNineTasks = c.tasks;
            lists = testLists();
            resetMenus();
            buildChain({1});
            // Set before menu 9 is built, so the first construct pass already decides on these
            // values.
            for (const auto& [parameter, value] : c.values) ASSERT_LT(place(parameter, 0, value), 100);
            ASSERT_LT(menu_goTo(9, kNoArgument), 100);
            settle();
            std::vector<bool> enabled;
            for (std::size_t i = 0; i < c.tasks.size(); ++i) enabled.push_back(menu_objectEnabled(9, i));
            EXPECT_EQ(enabled, c.enabled);
            ASSERT_LT(menu_stopSession(9, kNoArgument), 100);
            settle();
        }
    });
    EXPECT_TRUE(storedCodes().empty());
}

TEST_F(MenuTest, AChangedConditionTakesDownAndBuildsExactlyTheObjectsItConcerns) {
    const std::int16_t A = PAR_SQUELCH_STATE;
    menuNineTasks = {probeIf(1, A, 1, TaskFlag::shownOnEqual), probeIf(2, A, 1, TaskFlag::shownOnDifference), probe(3),
                     blockBegin(A, 0), probe(4), blockEnd()};
    lists = testLists();
    withMenus([&] {
        buildChain({1});  // stop orders work on a chain that has been built
        ASSERT_LT(place(A, 0, 1), 100);
        ASSERT_LT(menu_goTo(9, kNoArgument), 100);
        settle();
        EXPECT_EQ(calls, (std::vector<ObjectCall>{{1, 0}, {3, 0}}));
        calls.clear();
        // No order is given here: the write alone makes the menu compare its conditions again.
        // Going from 1 to 0 drops object 1, brings up 2 and opens the block around 4.
        ASSERT_LT(place(A, 0, 0), 100);
        settle();
        EXPECT_EQ(calls, (std::vector<ObjectCall>{{1, 1}, {2, 0}, {4, 0}})) << "3 stays as it is";
        calls.clear();
        ASSERT_LT(menu_stopSession(9, kNoArgument), 100);
        settle();
        calls.clear();
        // The same change as before, but with menu 9 down, so it must reach no object.
        ASSERT_LT(place(A, 0, 1), 100);
        settle();
    });
    EXPECT_TRUE(calls.empty()) << "a menu that is down has no actions left";
}

// ---- Menu states, the go-to parameter and the remote hand-over ----

TEST_F(MenuTest, MenuStatesAndGoToWritesBuildTheirMenusAndValuesWithoutAMenuAreIgnored) {
    withMenus([&] {
        ASSERT_LT(place(PAR_MENU_SELECTION, 0, 1), 100);
        EXPECT_TRUE(menu_isIdle()) << "element 0 alone is the menu's own wish";
        ASSERT_LT(place(PAR_MENU_SELECTION, 1, 4), 100);
        settle();
        EXPECT_EQ(chain(), (std::vector<std::int16_t>{1, 2})) << "state 4 is menu 2, with its parent";
        // State 16 has no menu and menu 60 lies outside the table. Both writes are accepted as
        // values but start no order and store no error.
        ASSERT_LT(place(PAR_MENU_SELECTION, 1, 16), 100);
        ASSERT_LT(place(PAR_GOTO_MENU, 0, 60), 100);
        EXPECT_TRUE(menu_isIdle());
        // Written to the go-to parameter, 7 acts as a go-to and not as a push: the chain {1, 2} is
        // replaced by 7 with its parent 6.
        ASSERT_LT(place(PAR_GOTO_MENU, 0, 7), 100);
        settle();
    });
    EXPECT_EQ(chain(), (std::vector<std::int16_t>{6, 7}));
    EXPECT_TRUE(storedCodes().empty());
}

TEST_F(MenuTest, RemoteHandOverStepsThroughItsStatesAndLocalReturnsToTheDisplayState) {
    std::vector<std::uint32_t> states;
    // This value moves the remote state on with each call, while the other one, 5, leaves it as it
    // is.
    std::int16_t remote = 9999;
    std::int16_t other = 5;
    withMenus([&] {
        ASSERT_EQ(kernel::automat_install(kWholeModule, kNoArgument), 0);
        kernel::AutomatonStackChange change{};
        ASSERT_LT(kernel::automat_goSub(0, kernel::argumentOf(&change)), 100);
        buildChain({1, 2});
        states.push_back(menu_remoteState());
        ASSERT_EQ(menu_remote(0, kernel::argumentOf(&other)), 0);
        states.push_back(menu_remoteState());
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(menu_remote(0, kernel::argumentOf(&remote)), 0);
            states.push_back(menu_remoteState());
        }
        ASSERT_LT(place(PAR_MENU_SELECTION, 1, 0), 100);
        EXPECT_TRUE(menu_isIdle()) << "in remote state 1 the menus do not follow the state";
        ASSERT_EQ(menu_local(0, kNoArgument), 0);
        settle();
        states.push_back(menu_remoteState());
    });
    // Read in order: at the start, after the 5, after each of the three calls with 9999, and after
    // local.
    EXPECT_EQ(states, (std::vector<std::uint32_t>{0, 0, 1, 2, 1, 0}));
    EXPECT_EQ(chain(), (std::vector<std::int16_t>{1})) << "an up order: the display state equals the state value";
}

// A handed-over panel comes back to the screen that was up, by LOCAL or
// when the receiver leaves the remote screen by itself.
struct HandBackCase {
    const char* name;
    std::function<void()> handBack;
};

TEST_F(MenuTest, TheRemoteScreenGoesOverTheScreenThatWasUpWhichComesBackAfterIt) {
    static kernel::AutomatonCallArgs localKey = keyArgument(Kind::up);
    const std::vector<HandBackCase> cases{
        {"LOCAL", [] { ASSERT_EQ(menu_local(-1, kernel::argumentOf(&localKey)), 0); }},
        {"the receiver leaves the remote screen", [] { ASSERT_LT(place(PAR_MENU_SELECTION, 1, 4), 100); }},
    };
    withMenus([&] {
        for (const HandBackCase& c : cases) {
            SCOPED_TRACE(c.name);
            resetMenus();
            buildChain({1, 2});
            // The receiver reports the remote state by itself. Unlike the go-to for state 4, this
            // must leave the screens under menu 59 in the chain, as they are needed when the panel
            // is handed back.
            ASSERT_LT(place(PAR_MENU_SELECTION, 1, kRemoteState), 100);
            settle();
            EXPECT_EQ(chain(), (std::vector<std::int16_t>{1, 2, 59}));
            EXPECT_EQ(menu_remoteState(), 1U) << "handed over";
            c.handBack();
            settle();
            EXPECT_EQ(chain(), (std::vector<std::int16_t>{1, 2}));
            EXPECT_EQ(menu_remoteState(), 0U);
            // The LOCAL case names no state, so the 4 has to come from the menus' own knowledge of
            // the screen under the remote one.
            EXPECT_EQ(readScreenParameter(PAR_MENU_SELECTION, 1).value, 4);
        }
    });
    EXPECT_TRUE(storedCodes().empty()) << storedCodes().front();
}

// LOCAL with a box (an overlay) on the screen under the remote screen asks
// the receiver for the state of that screen, which keeps the state the box
// leaves as it is: the receiver learns that the panel shows its own screen
// again, and the box goes with the remote screen.
TEST_F(MenuTest, LocalOverABoxAsksForTheStateOfTheScreenUnderIt) {
    static kernel::AutomatonCallArgs localKey = keyArgument(Kind::up);
    std::int16_t state = 0;
    std::vector<std::int16_t> after;
    withMenus([&] {
        // Overlay 4 has no state of its own, so the state to ask for must be found one menu
        // further down, at menu 2, whose state is 4.
        buildChain({1, 2, 4});
        ASSERT_LT(place(PAR_MENU_SELECTION, 1, kRemoteState), 100);
        settle();
        ASSERT_EQ(chain(), (std::vector<std::int16_t>{1, 2, 4, 59}));
        ASSERT_EQ(menu_local(-1, kernel::argumentOf(&localKey)), 0);
        settle();
        state = readScreenParameter(PAR_MENU_SELECTION, 1).value;
        after = chain();
    });
    EXPECT_EQ(state, 4);
    EXPECT_EQ(after, (std::vector<std::int16_t>{1, 2}));
    EXPECT_TRUE(storedCodes().empty()) << storedCodes().front();
}

// ---- Key input and the receiver's answer to a wished state ----

TEST_F(MenuTest, AWishForAnotherStateHoldsTheKeysUntilTheReceiverAnswersOrTheBoundRunsOut) {
    std::vector<int> held;
    withMenus([&] {
        const auto note = [&] { held.push_back(kernel::dispatcher_disableCount(kernel::kSpecialInstance)); };
        // Advances the clock and then serves the queues. settle() cannot be used here because it
        // would answer for the receiver and so end the wait that is being measured.
        const auto letTicksPass = [&](int ticks) {
            for (int tick = 0; tick < ticks; ++tick) kernel::testing::FakeTimer::tick();
            ASSERT_EQ(postCall(7, kStopSlot), 0);
            kernel::dispatcher_start(kWholeModule, kNoArgument);
        };
        buildChain({1});
        ASSERT_LT(place(PAR_MENU_SELECTION, 0, 3), 100);
        note();  // the state that is up: no change asked for
        ASSERT_LT(place(PAR_MENU_SELECTION, 0, 4), 100);
        note();
        ASSERT_LT(place(PAR_MENU_SELECTION, 1, 4), 100);
        note();  // the order that the answer starts holds the keys on
        settle();
        note();
        ASSERT_LT(place(PAR_MENU_SELECTION, 0, 3), 100);
        note();
        // Element 1 already holds 4. Writing the same value again still counts as the receiver's
        // answer and ends the wait.
        ASSERT_LT(place(PAR_MENU_SELECTION, 1, 4), 100);
        note();  // refused: the receiver stays in its state
        ASSERT_LT(place(PAR_MENU_SELECTION, 0, 3), 100);
        letTicksPass(100);
        note();  // the receiver has not answered within a second
        // Brings the wait to 350 ticks in all. At 100 the keys are still held, so the bound lies
        // between the two.
        letTicksPass(250);
        note();
    });
    EXPECT_EQ(held, (std::vector<int>{0, 1, 1, 0, 1, 0, 1, 0}));
    // The wish for state 3 that ran out changes no menu: the chain stays with state 4, the last
    // one the receiver reported.
    EXPECT_EQ(chain(), (std::vector<std::int16_t>{1, 2}));
    EXPECT_TRUE(menu_isIdle());
}

}  // namespace
}  // namespace screens
