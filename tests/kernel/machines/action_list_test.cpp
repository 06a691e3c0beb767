/*
 * Checks how an action list orders, merges, defers and refuses work. Each test adds one shared
 * routine under different instances, and a run notes every call as "instance:first+count", so the
 * expected strings show both the order and the range handed over. The behaviour per instance sits
 * in a file-wide script that SetUp resets and points at the notes. The last fixture repeats the
 * merging case inside an Agency macro, where the walk stops and continues in a later step.
 */
#include <array>
#include <string>
#include <vector>

#include "kernel/machines/action_list.h"
#include "tests/kernel/framework_fixture.h"

namespace kernel::testing {
namespace {

using Notes = std::vector<std::string>;

// Actions are told apart by their instance; what each does is scripted.
struct ActionScript {
    // An empty slot means the action just answers kDone. The instance is the index, so scripted
    // actions must use instances 0 to 7.
    std::array<std::function<Result(const ActionChange&)>, 8> byInstance{};
    Notes* notes = nullptr;
};
ActionScript script;

// The note is written before the behaviour runs, so a change raised from within the behaviour
// appears after the call that raised it.
Result scriptedAction(Instance instance, Argument argument) {
    const ActionChange& change = recordAt<const ActionChange>(argument);
    script.notes->push_back(std::to_string(instance) + ":" + std::to_string(change.first) + "+" +
                            std::to_string(change.count));
    const auto& behaviour = script.byInstance[static_cast<std::size_t>(instance)];
    return behaviour ? behaviour(change) : kDone;
}

class ActionListTest : public FrameworkTest {
protected:
    // The script outlives a single test and its lambdas capture the fixture, so it is emptied
    // before use. The pool has to be initialised before a list can be installed on it; otherwise
    // the install answers poolNotReady.
    void SetUp() override {
        FrameworkTest::SetUp();
        script = {};
        script.notes = &notes;
        ASSERT_EQ(action_init(pool, entries), kDone);
        ASSERT_EQ(action_install(pool, list), kDone);
    }

    Result add(Instance instance, std::uint8_t priority) {
        return action_addAction(list, ActionRequest{scriptedAction, instance, priority});
    }

    // The priority plays no part in finding the action: 0 is passed here whatever priority it was
    // added with.
    Result remove(Instance instance) { return action_deleteAction(list, ActionRequest{scriptedAction, instance, 0}); }

    Result run(std::uint16_t first, std::uint16_t count) {
        return action_runActionList(list, ActionChange{7, first, count});
    }

    // Four entries limit the list to four actions at once, which the pool test below relies on.
    std::array<ActionEntry, 4> entries{};
    ActionPool pool{};
    ActionList list{};
};

TEST_F(ActionListTest, ActionsRunInPriorityOrderAndEqualPrioritiesInTheOrderOfAdding) {
    add(0, 5);
    add(1, 3);
    add(2, 5);
    add(3, 1);
    EXPECT_EQ(run(2, 1), kDone);
    EXPECT_EQ(notes, (Notes{"3:2+1", "1:2+1", "0:2+1", "2:2+1"}));
}

// Priority 4 is later than the 3 that action 0 already has, so that add changes nothing, and
// neither does repeating 3. Priority 1 is earlier than 5, so action 1 moves to the front. Had the
// move kept its old entry, actions 2 and 3 would not both fit in the pool of four.
TEST_F(ActionListTest, AddingAKnownActionMovesItOnlyToAnEarlierPriority) {
    add(0, 3);
    add(1, 5);
    add(0, 4);
    add(0, 3);
    run(0, 1);
    EXPECT_EQ(notes, (Notes{"0:0+1", "1:0+1"}));
    notes.clear();
    add(1, 1);
    run(0, 1);
    EXPECT_EQ(notes, (Notes{"1:0+1", "0:0+1"}));
    EXPECT_EQ(add(2, 0), kDone) << "the moved action's old entry went back to the pool";
    EXPECT_EQ(add(3, 0), kDone);
    EXPECT_EQ(add(4, 0), ActionCode::noFreeEntry);
}

TEST_F(ActionListTest, ActionDeletedDuringItsOwnRunLeavesWhenTheRunEnds) {
    add(0, 1);
    add(1, 2);
    script.byInstance[0] = [this](const ActionChange&) {
        EXPECT_EQ(remove(0), kDone);
        EXPECT_FALSE(action_isListEmpty(list));
        return kDone;
    };
    run(0, 1);
    EXPECT_EQ(notes, (Notes{"0:0+1", "1:0+1"}));
    notes.clear();
    // The first run still finished with action 1; only this second run shows that action 0 has
    // gone.
    run(0, 1);
    EXPECT_EQ(notes, (Notes{"1:0+1"}));
    remove(1);
    EXPECT_TRUE(action_isListEmpty(list));
    EXPECT_EQ(remove(1), kDone) << "a missing action";
}

TEST_F(ActionListTest, ChangeArrivingWhileAnActionRunsMakesItRunOnceMoreOverBothRanges) {
    add(0, 1);
    add(1, 2);
    // The nested run returns kDone at once and leaves its range with the running action. Ranges
    // 0..2 and 4..6 merge to 0..6, written 0+7, which also covers the untouched index 3. The
    // condition holds for the first call only, so the repeat raises no further change.
    script.byInstance[0] = [this](const ActionChange& change) {
        if (change.first == 0 && change.count == 3) {
            EXPECT_EQ(run(4, 3), kDone);
        }
        return kDone;
    };
    run(0, 3);
    EXPECT_EQ(notes, (Notes{"0:0+3", "0:0+7", "1:0+7"}));
}

TEST_F(ActionListTest, ChangeInsideTheRunningRangeDoesNotRunTheActionAgain) {
    add(0, 1);
    // Range 1..2 lies inside 0..4, so merging does not widen it and no second call follows.
    script.byInstance[0] = [this](const ActionChange& change) {
        if (change.count == 5) {
            run(1, 2);
        }
        return kDone;
    };
    run(0, 5);
    EXPECT_EQ(notes, (Notes{"0:0+5"}));
}

TEST_F(ActionListTest, FailingActionEndsTheRunWithoutStayingMarkedRunning) {
    add(0, 1);
    add(1, 2);
    script.byInstance[0] = [](const ActionChange&) { return Result{2222}; };
    EXPECT_EQ(run(0, 1), 2222);
    EXPECT_EQ(notes, (Notes{"0:0+1"}));
    // With the failure removed, a full run proves the entry was released. An action still marked
    // running would only collect the change and not be called.
    script.byInstance[0] = {};
    notes.clear();
    EXPECT_EQ(run(0, 1), kDone);
    EXPECT_EQ(notes, (Notes{"0:0+1", "1:0+1"}));
    EXPECT_EQ(storedLabels().back(), "Action - RunActionList");
}

// Each refusal leads to the next: no entries means no ready pool, and without one the list stays
// uninstalled. Each of them also stores exactly one error label, in call order.
TEST_F(ActionListTest, RefusedInitInstallAndUninstalledList) {
    ActionPool empty{};
    std::array<ActionEntry, 1> none{};
    EXPECT_EQ(action_init(empty, std::span<ActionEntry>(none.data(), 0)), ActionCode::emptyPool);
    ActionList other{};
    EXPECT_EQ(action_install(empty, other), ActionCode::poolNotReady);
    EXPECT_EQ(action_addAction(other, ActionRequest{scriptedAction, 0, 0}), ActionCode::listNotInstalled);
    EXPECT_EQ(action_runActionList(other, ActionChange{0, 0, 1}), ActionCode::listNotInstalled);
    EXPECT_EQ(storedLabels(), (std::vector<std::string>{"Action - Init", "Action - Install ", "Action - AddAction",
                                                       "Action - RunActionList"}));
}

TEST_F(ActionListTest, RecoverRefusesAnEntryThatIsNotWaiting) {
    // The entry is idle in both calls, so the first answer shows that the instance is checked
    // before the entry's state.
    add(0, 1);
    EXPECT_EQ(action_recover(0, argumentOf(&entries[0])), ActionCode::recoverBadInstance);
    EXPECT_EQ(action_recover(kWholeModule, argumentOf(&entries[0])), ActionCode::recoverNotRunning);
}

// The answer tells whether the range grew. 4..6 joined with 0..2 gives 0..6, count 7; 2..3 already
// lies inside and leaves it alone.
TEST(ActionMergeRange, SmallestRangeCoveringBoth) {
    ActionChange range{0, 4, 3};
    EXPECT_TRUE(action_mergeRange(range, ActionChange{0, 0, 3}));
    EXPECT_EQ(range.first, 0);
    EXPECT_EQ(range.count, 7);
    EXPECT_FALSE(action_mergeRange(range, ActionChange{0, 2, 2}));
    EXPECT_EQ(range.count, 7);
}

// An action that answers 4 suspends the walk; the rest of the list runs as
// a later step of the Agency macro in which the change happened, with every
// change that arrived meanwhile.
class ActionListInMacroTest : public ActionListTest {
protected:
    // Work items take plain functions that cannot capture the fixture, so the test must store
    // itself here before the loop starts.
    static inline ActionListInMacroTest* test = nullptr;

    // The range is part of the function's type, so two work items can raise different changes
    // without passing an argument.
    template <std::uint16_t First, std::uint16_t Count>
    static Result change(Instance, Argument) {
        return test->run(First, Count);
    }
};

TEST_F(ActionListInMacroTest, ActionAnsweringLaterLetsTheRestOfTheListRunInALaterStep) {
    test = this;
    add(0, 1);
    add(1, 2);
    // Only the first call sees a count of 3. The repeat gets the merged count of 7 and answers
    // kDone, which lets the walk go on to action 1.
    script.byInstance[0] = [](const ActionChange& change) { return change.count == 3 ? kGoesOnLater : kDone; };
    method(1) = [](Instance, Argument) {
        AgencyWorkItem first{change<0, 3>, 0, 0, {kTestModule, 0, 0}};
        AgencyWorkItem second{change<4, 3>, 0, 0, {}};
        agency_putList(3, argumentOf(&first));
        agency_addList(kCurrentInstance, argumentOf(&second));
        return agency_tickList(3, kNoArgument);
    };
    method(2) = [](Instance, Argument) { return dispatcher_exitLoop(kWholeModule, kNoArgument); };
    runLoop([this] {
        postCall(1, 1);
        postCall(7, 2);
    });
    EXPECT_EQ(notes, (Notes{"0:0+3", "0:0+7", "1:0+7"}));
    // kGoesOnLater suspends the walk but is not stored as an error.
    EXPECT_TRUE(storedCodes().empty());
}

}  // namespace
}  // namespace kernel::testing
