// Value drains: every change reaches the drain; changes that arrive while
// a notification is outstanding are merged into one follow-up, or counted
// and notified one by one; callback drains are answered for when they do
// not answer themselves.

#include "tests/paramdb/userbase_fixture.h"

namespace paramdb::testing {
namespace {

using kernel::argumentOf;

struct Notified {
    std::uint16_t first;
    std::uint16_t last;
    std::uint16_t tag;
    bool operator==(const Notified&) const = default;
};

std::vector<Notified> notified() {
    std::vector<Notified> list;
    for (const DrainEvent& e : FakePrcsim::events) {
        list.push_back({e.first, e.last, e.answerTag});
    }
    return list;
}

Result lateAnswer(Instance parameter, std::uint16_t tag) {
    const ProcessReply reply{0, tag, kReplyDone, nullptr};
    return userbase_enterAnswer(parameter, argumentOf(&reply));
}

class UserbaseDrainTest : public StoreTest {
protected:
    // The memory-frequency table with the notify kind given: program
    // changes merged (4) or counted (7).
    void startWithNotifyKind(std::uint32_t notifyKind) {
        table_ = romTable();
        table_[PAR_MEMORY_FREQUENCY].notifyKind = notifyKind;
        userbase_useTable(table_);
        startStore();
    }

    // The first change is answered later; the three that follow it find the
    // notification outstanding.
    void changeFourTimes() {
        FakePrcsim::onEvent = [](Instance, const DrainEvent&) { return kernel::kAnswerFollows; };
        ASSERT_EQ(change<std::uint32_t>(PAR_MEMORY_FREQUENCY, 100, {1}), 0);
        FakePrcsim::onEvent = {};
        ASSERT_EQ(change<std::uint32_t>(PAR_MEMORY_FREQUENCY, 10, {2}), 0);
        ASSERT_EQ(change<std::uint32_t>(PAR_MEMORY_FREQUENCY, 500, {3, 4}), 0);
        ASSERT_EQ(change<std::uint32_t>(PAR_MEMORY_FREQUENCY, 3, {5}), 0);
    }

    Table table_{};
};

TEST_F(UserbaseDrainTest, ChangesDuringANotificationAreMergedIntoOne) {
    startWithNotifyKind(4);
    changeFourTimes();
    EXPECT_EQ(notified().size(), 1u);
    ASSERT_EQ(lateAnswer(PAR_MEMORY_FREQUENCY, AnswerTag::programChange), 0);
    EXPECT_EQ(notified(), (std::vector<Notified>{{100, 100, AnswerTag::programChange},
                                                 {3, 501, AnswerTag::followUp}}));
    ASSERT_EQ(change<std::uint32_t>(PAR_MEMORY_FREQUENCY, 7, {6}), 0);  // idle again
    EXPECT_EQ(notified().back(), (Notified{7, 7, AnswerTag::programChange}));
}

TEST_F(UserbaseDrainTest, CountedChangesAreNotifiedOneByOne) {
    startWithNotifyKind(7);
    changeFourTimes();
    ASSERT_EQ(lateAnswer(PAR_MEMORY_FREQUENCY, AnswerTag::programChange), 0);
    const Notified merged{3, 501, AnswerTag::followUp};
    EXPECT_EQ(notified(), (std::vector<Notified>{{100, 100, AnswerTag::programChange}, merged, merged, merged}));
}

TEST_F(UserbaseDrainTest, FollowUpAnsweredLaterKeepsTheRestWaiting) {
    startWithNotifyKind(7);
    changeFourTimes();
    FakePrcsim::onEvent = [](Instance, const DrainEvent&) { return kernel::kAnswerFollows; };
    ASSERT_EQ(lateAnswer(PAR_MEMORY_FREQUENCY, AnswerTag::programChange), 0);
    EXPECT_EQ(notified().size(), 2u);
    ASSERT_EQ(lateAnswer(PAR_MEMORY_FREQUENCY, AnswerTag::followUp), 0);
    ASSERT_EQ(lateAnswer(PAR_MEMORY_FREQUENCY, AnswerTag::followUp), 0);
    FakePrcsim::onEvent = {};
    ASSERT_EQ(lateAnswer(PAR_MEMORY_FREQUENCY, AnswerTag::followUp), 0);
    EXPECT_EQ(notified().size(), 4u);
    EXPECT_EQ(lateAnswer(PAR_MEMORY_FREQUENCY, AnswerTag::followUp), UserbaseCode::noAnswerOutstanding);
}

TEST_F(UserbaseDrainTest, LateAnswerIsChecked) {
    startStore();
    const ProcessReply withResult{1, AnswerTag::programChange, kReplyDone, nullptr};
    EXPECT_EQ(userbase_enterAnswer(PAR_FREQUENCY, argumentOf(&withResult)), UserbaseCode::badReply);
    EXPECT_EQ(lateAnswer(PAR_FREQUENCY, 99), UserbaseCode::badReply);
    EXPECT_EQ(lateAnswer(PAR_FREQUENCY, AnswerTag::programChange), UserbaseCode::noAnswerOutstanding);
    EXPECT_EQ(lateAnswer(193, AnswerTag::programChange), UserbaseCode::badInstance);
}

// A callback drain that answers neither within the call nor through
// userbase_sendResult is answered for; its own 6 is lost.
std::vector<DrainEvent> callbackEvents;
Result forgetfulCallback(Instance, const DrainEvent* event) {
    callbackEvents.push_back(*event);
    return kernel::kAnswerFollows;
}

TEST_F(UserbaseDrainTest, CallbackDrainIsAnsweredForWhenSilent) {
    startStore();
    callbackEvents.clear();
    const Drain callback{DrainClass::Callback, forgetfulCallback, PAR_FREQUENCY, 0};
    ASSERT_EQ(userbase_setValueDrain(PAR_FREQUENCY, argumentOf(&callback)), 0);
    ASSERT_EQ(change<std::uint32_t>(PAR_FREQUENCY, 0, {1}), 0);
    ASSERT_EQ(change<std::uint32_t>(PAR_FREQUENCY, 0, {2}), 0);
    ASSERT_EQ(callbackEvents.size(), 2u);
    EXPECT_EQ(callbackEvents[1].answerInstance, PAR_FREQUENCY);
    EXPECT_EQ(callbackEvents[1].kind, EventKind::valueChanged);
    EXPECT_EQ(lateAnswer(PAR_FREQUENCY, AnswerTag::programChange), UserbaseCode::noAnswerOutstanding);
    EXPECT_TRUE(FakePrcsim::events.empty());
}

// A drain that changes its own parameter while it is being told finds its
// notification busy: the change is stored but cannot be notified.
Result changesItself(Instance, const DrainEvent* event) {
    std::uint32_t value = 9;
    ValueDescriptor v{0, 1, nullptr, reinterpret_cast<std::uint8_t*>(&value), 4,
                      ChangeFlag::store | ChangeFlag::notify};
    userbase_changeValue(event->parameter, argumentOf(&v));
    return kernel::kDone;
}

TEST_F(UserbaseDrainTest, ChangeCountedDuringASynchronousCallIsRefused) {
    startStore();
    const Drain callback{DrainClass::Callback, changesItself, 0, 0};
    ASSERT_EQ(userbase_setValueDrain(PAR_FREQUENCY, argumentOf(&callback)), 0);
    EXPECT_EQ(change<std::uint32_t>(PAR_FREQUENCY, 0, {1}), UserbaseCode::countedDuringCall);
    EXPECT_EQ(get<std::uint32_t>(PAR_FREQUENCY), std::vector<std::uint32_t>{9});
    const Drain quiet{DrainClass::Callback, forgetfulCallback, 0, 0};
    ASSERT_EQ(userbase_setValueDrain(PAR_FREQUENCY, argumentOf(&quiet)), 0);
    EXPECT_EQ(change<std::uint32_t>(PAR_FREQUENCY, 0, {1}), 0);
}

TEST_F(UserbaseDrainTest, ChangeWithoutNotifyFlagReachesNoDrain) {
    startStore();
    ASSERT_EQ(change<std::uint32_t>(PAR_FREQUENCY, 0, {1}, ChangeFlag::store), 0);
    EXPECT_TRUE(FakePrcsim::events.empty());
    // Interface-only drains: program changes of PAR_TUNING_MODE are not told.
    ASSERT_EQ(change<std::int16_t>(PAR_TUNING_MODE, 0, {2}), 0);
    EXPECT_TRUE(FakePrcsim::events.empty());
}

TEST_F(UserbaseDrainTest, IrqEventNotifiesTheWholeParameter) {
    startStore();
    std::uint32_t entry = PAR_MODULE_STATUS;
    ASSERT_EQ(userbase_enterIrqEvent(0, argumentOf(&entry)), 0);
    EXPECT_EQ(notified(), (std::vector<Notified>{{0, 19, AnswerTag::programChange}}));
}

}  // namespace
}  // namespace paramdb::testing
