// The system state of the store and the system events: start-up complete,
// reset, set-default, shutdown and error, with their drains and answers.
// The flows that fetch every parameter run as on the receiver: requests in
// the event-loop process, replies executed by the framework process.

#include "tests/paramdb/userbase_fixture.h"

namespace paramdb::testing {
namespace {

using kernel::argumentOf;

// Fixture for tests that either run a whole system through runSystem or drive a store started by
// startStore. The fakes record what arrives: FakeParameter the messages to the parameter side,
// FakePrcsim the kinds of the system events. Most checks compare those records with the state the
// store reports.
class UserbaseSystemEventTest : public StoreTest {
protected:
    // The interface fetches every parameter, as at start-up.
    static void fetchEverything() {
        // One request starting at parameter 0 and spanning the full count. Completing it is what
        // raises the start-up event, so anything that must be in place for that event has to be
        // set up before this call.
        EXPECT_EQ(send(InstallRequest{0, kReceiverParameterCount, kAllElementsOfParameter, 0}), 0);
    }

    // Returns a copy, so a test can walk and read the messages while the fake's own record stays
    // as it was.
    static std::vector<Sent> received() { return FakeParameter::received; }
};

TEST_F(UserbaseSystemEventTest, StartupCompletesWhenEveryParameterIsFetched) {
    std::vector<std::uint32_t> states;
    runSystem([&] {
        states.push_back(userbase_systemState());
        // Values other than zero, set before the fetch, tell the two later messages apart: the
        // first result must still carry {0, 0}, while the report after start-up must carry {4, 5}.
        // A failing ASSERT here leaves only the lambda, so the checks after runSystem still run.
        ASSERT_EQ(change<std::int16_t>(PAR_MENU_SELECTION, 0, {4, 5}, ChangeFlag::store), 0);
        fetchEverything();
        states.push_back(userbase_systemState());
    });
    EXPECT_EQ(states, (std::vector<std::uint32_t>{SystemState::startup, SystemState::running}));
    EXPECT_EQ(FakePrcsim::systemEvents, std::vector<std::uint8_t>{EventKind::startupComplete});
    std::vector<Sent> sent = received();
    // Results of every parameter, the last one marked; the menus start
    // from their defaults, whatever they hold.
    std::vector<std::int16_t> answered;
    std::size_t results = 0;
    for (Sent& s : sent) {
        if (s.method() != kRequester.call.method) {
            continue;
        }
        const ResultReply result = s.read<ResultReply>();
        // One parameter may take several results in a row, so a number is recorded only when it
        // differs from the previous one. Results for 0, 0, 1 give the list 0, 1 but count as three
        // results.
        if (answered.empty() || answered.back() != result.screenParameter) {
            answered.push_back(result.screenParameter);
        }
        ++results;
        EXPECT_EQ(result.flags, results == 1 ? kMoreFollow : result.flags);
    }
    ASSERT_EQ(answered.size(), 193u);
    EXPECT_EQ(answered.front(), 0);
    EXPECT_EQ(answered.back(), 192);
    EXPECT_EQ(numbersOf<std::int16_t>(sent[0].read<ResultReply>().elements), (std::vector<std::int16_t>{0, 0}));
    // Guards the indexing below. The results come first in the record, so sent[results - 1] is the
    // last of them, and sent[results] and sent[results + 1] are the two menu reports.
    ASSERT_GE(sent.size(), results + 2);
    EXPECT_EQ(sent[results - 1].read<ResultReply>().flags, 0);
    EXPECT_EQ(sent[results - 2].read<ResultReply>().flags, kMoreFollow);
    // Then the answer of the start-up event reports the menu parameters.
    EXPECT_EQ(sent[results].method(), ParameterMethod::writeAndShow);
    EXPECT_EQ(sent[results].instance(), PAR_MENU_SELECTION);
    EXPECT_EQ(numbersOf<std::int16_t>(sent[results].read<ValueReport>().elements), (std::vector<std::int16_t>{4, 5}));
    EXPECT_EQ(sent[results + 1].instance(), PAR_GOTO_MENU);
}

TEST_F(UserbaseSystemEventTest, EventsReachTheirDrainsInOrder) {
    runSystem([&] {
        fetchEverything();
        EXPECT_EQ(send(RequestCode::reset), 0);
        EXPECT_EQ(send(RequestCode::setDefault), 0);
        EXPECT_EQ(send(RequestCode::error), 0);
    });
    EXPECT_EQ(FakePrcsim::systemEvents,
              (std::vector<std::uint8_t>{EventKind::startupComplete, EventKind::reset, EventKind::setDefault,
                                         EventKind::error}));
    // The error request is sent last because it leaves the state at ended.
    EXPECT_EQ(userbase_systemState(), SystemState::ended);
    // The get, the reset and the set-default are each answered by results
    // of which only the last is marked so.
    std::size_t lastResults = 0;
    for (Sent& s : FakeParameter::received) {
        if (s.method() == kRequester.call.method && s.read<ResultReply>().flags == 0) {
            ++lastResults;
        }
    }
    EXPECT_EQ(lastResults, 3u);
}

TEST_F(UserbaseSystemEventTest, ResetBeforeRunningIsAnsweredAtOnceWithTheResetValues) {
    startStore();
    // Makes the interface hold exactly one parameter, which decides how many results the reset
    // sends.
    ASSERT_EQ(send(InstallRequest{PAR_FREQUENCY, 1, kAllElementsOfParameter, 0}), 0);
    ASSERT_EQ(change<std::uint32_t>(PAR_FREQUENCY, 0, {7}), 0);
    // Discards the messages caused by the install and the change, so that the count below covers
    // the reset alone.
    takeSent();
    ASSERT_EQ(send(RequestCode::reset), 0);
    // The state is not yet running, so the reset is carried out without an event reaching the
    // drain.
    EXPECT_TRUE(FakePrcsim::systemEvents.empty());
    EXPECT_EQ(get<std::uint32_t>(PAR_FREQUENCY), std::vector<std::uint32_t>{100000000});
    std::vector<Sent> sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);  // the one parameter the interface holds
    EXPECT_EQ(sent[0].read<ResultReply>().screenParameter, PAR_FREQUENCY);
    EXPECT_EQ(sent[0].read<ResultReply>().flags, 0);
    // Reading again after a restart proves that the 7 does not come back from storage, which a
    // check of the running store alone could not show.
    restart();
    EXPECT_EQ(get<std::uint32_t>(PAR_FREQUENCY), std::vector<std::uint32_t>{100000000});
}

TEST_F(UserbaseSystemEventTest, ResetWithNothingHeldSendsOnlyTheEndMark) {
    startStore();
    ASSERT_EQ(send(RequestCode::reset), 0);
    std::vector<Sent> sent = takeSent();
    // Even with no parameter to report, one message goes out, so the requester still learns that
    // the answer is complete.
    ASSERT_EQ(sent.size(), 1u);
    const ResultReply end = sent[0].read<ResultReply>();
    EXPECT_EQ(end.flags, 0);
    EXPECT_EQ(end.screenParameter, kNoScreenParameter);
}

TEST_F(UserbaseSystemEventTest, SetDefaultRestoresTheKeptParameters) {
    startStore();
    ASSERT_EQ(change<std::uint32_t>(PAR_FREQUENCY, 0, {7}), 0);
    ASSERT_EQ(change<std::int16_t>(PAR_LEVEL, 0, {3}), 0);
    ASSERT_EQ(send(RequestCode::setDefault), 0);
    EXPECT_EQ(get<std::uint32_t>(PAR_FREQUENCY), std::vector<std::uint32_t>{100000000});
    EXPECT_EQ(get<std::int16_t>(PAR_LEVEL), std::vector<std::int16_t>{3});  // not kept over power-off
}

TEST_F(UserbaseSystemEventTest, SpecialDrainsAreReplacedAndRestored) {
    // Static because the drain below captures nothing and can only reach variables of static
    // storage. It is set back to 0 on the next line since it would otherwise keep its count when
    // the test is repeated in one process.
    static int calls = 0;
    calls = 0;
    OverloadWords words{};
    runSystem([&] {
        const SystemDrainRecord own{SystemEventBit::startupComplete | SystemEventBit::reset, DrainClass::Callback,
                                    [](Instance, const DrainEvent*) -> Result {
                                        ++calls;
                                        return kernel::kDone;
                                    }};
        ASSERT_EQ(userbase_setSpecialDrain(kernel::kWholeModule, argumentOf(&own)), 0);
        ASSERT_EQ(userbase_testOverload(kernel::kWholeModule, argumentOf(&words)), kernel::kHandedBack);
        // 0x06 is the mask of the two events taken over above. Giving the same mask back with
        // DrainClass::None returns both to their former drains.
        EXPECT_EQ(words.replacedSystemDrains, 0x06);
        fetchEverything();
        EXPECT_EQ(userbase_systemState(), SystemState::running);
        const SystemDrainRecord back{0x06, DrainClass::None, nullptr};
        ASSERT_EQ(userbase_setSpecialDrain(kernel::kWholeModule, argumentOf(&back)), 0);
        userbase_testOverload(kernel::kWholeModule, argumentOf(&words));
        EXPECT_EQ(send(RequestCode::reset), 0);
    });
    // The own drain saw only the start-up event. The reset came after the drains were restored, so
    // it is the only event FakePrcsim recorded.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(words.replacedSystemDrains, 0);
    EXPECT_EQ(FakePrcsim::systemEvents, std::vector<std::uint8_t>{EventKind::reset});

    const SystemDrainRecord tooHigh{0x40, DrainClass::Callback, nullptr};
    EXPECT_EQ(userbase_setSpecialDrain(kernel::kWholeModule, argumentOf(&tooHigh)), UserbaseCode::maskBitTooHigh);
    // The mask 0x02 lies within the range accepted above, so the refusal can only come from the
    // class.
    const SystemDrainRecord badClass{0x02, static_cast<DrainClass>(77), nullptr};
    EXPECT_EQ(userbase_setSpecialDrain(kernel::kWholeModule, argumentOf(&badClass)),
              UserbaseCode::badSystemDrainClass);
}

TEST_F(UserbaseSystemEventTest, EventAnsweredLaterStaysOpenUntilItsAnswer) {
    static DrainEvent kept{};
    std::vector<std::uint32_t> states;
    runSystem([&] {
        const SystemDrainRecord later{SystemEventBit::startupComplete, DrainClass::Callback,
                                      [](Instance, const DrainEvent* event) -> Result {
                                          // Copies the event, because its answer routine, instance
                                          // and tag are needed after the callback has returned.
                                          kept = *event;
                                          return kernel::kAnswerFollows;
                                      }};
        ASSERT_EQ(userbase_setSpecialDrain(kernel::kWholeModule, argumentOf(&later)), 0);
        fetchEverything();
        // Everything has been fetched, yet the state is still startup: kAnswerFollows holds the
        // transition back until the answer arrives.
        states.push_back(userbase_systemState());
        // A reply with the tag of another event is refused and leaves the open event untouched, so
        // the proper reply after it is still accepted.
        const ProcessReply wrongTag{0, AnswerTag::shutdown, kReplyDone, nullptr};
        EXPECT_EQ(kept.answerRoutine(kernel::kWholeModule, argumentOf(&wrongTag)), UserbaseCode::badReply);
        const ProcessReply reply{0, kept.answerTag, kReplyDone, nullptr};
        EXPECT_EQ(kept.answerRoutine(kept.answerInstance, argumentOf(&reply)), 0);
        states.push_back(userbase_systemState());
    });
    EXPECT_EQ(states, (std::vector<std::uint32_t>{SystemState::startup, SystemState::running}));
    EXPECT_EQ(kept.kind, EventKind::startupComplete);
    EXPECT_EQ(kept.parameter, kSystemEventParameter);
}

TEST_F(UserbaseSystemEventTest, AfterShutdownNothingChangesAndRequestsAreDropped) {
    startStore();
    ASSERT_EQ(change<std::uint32_t>(PAR_FREQUENCY, 0, {7}), 0);
    ASSERT_EQ(send(RequestCode::shutdown), 0);
    EXPECT_EQ(FakePrcsim::systemEvents, std::vector<std::uint8_t>{EventKind::shutdown});
    EXPECT_EQ(userbase_systemState(), SystemState::ended);
    // A change is refused with a code, whereas the request below is accepted with 0 and then
    // dropped without any message.
    EXPECT_EQ(change<std::uint32_t>(PAR_FREQUENCY, 0, {8}), UserbaseCode::shuttingDown);
    EXPECT_EQ(send(InstallRequest{0, 1, kAllElementsOfParameter, 0}), 0);
    EXPECT_TRUE(takeSent().empty());
    // A dropped request must not keep its block, or the free count would fall short.
    EXPECT_EQ(freeRequestBlocks(), 70);
    // Shutdown closed the areas: area 0's cached block is in the memory.
    EXPECT_EQ(byteorder::load_be32(ram().bytes().data() + 4 + 26), 7u);
}

}  // namespace
}  // namespace paramdb::testing
