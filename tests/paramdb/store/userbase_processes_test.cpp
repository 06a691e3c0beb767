// The two processes that enter the store: the framework process and the
// receiver's event-loop process, both of priority 4, on one CPU. Requests
// travel as SIG_UI_EVENT signals; replies wait for room in queue 2 where
// that is safe and never where it is not; one process never works in the
// store while the other is inside it.

#include "paramdb/store/ui_event.h"
#include "tests/paramdb/userbase_fixture.h"

namespace paramdb::testing {
namespace {

using kernel::argumentOf;

class UserbaseProcessesTest : public StoreTest {
protected:
    UserbaseProcessesTest() : StoreTest(true) {}

    static constexpr std::uint8_t kFrameworkWork = 41;

    static Result reportAll(Instance p) {
        ValueDescriptor v{0, kAllElements, nullptr, nullptr, 0, ChangeFlag::writeAndShow};
        return userbase_changeValue(p, argumentOf(&v));
    }

    static std::size_t countFor(Instance screenParameter) {
        std::size_t count = 0;
        for (Sent& s : FakeParameter::received) {
            count += s.instance() == screenParameter ? 1 : 0;
        }
        return count;
    }
};

// What the processes did, in order.
std::vector<std::string> happened;

TEST_F(UserbaseProcessesTest, RequestArrivesAsAnEventSignal) {
    runSystem([this] {
        sendUiEvent(eventLoop_, request(InstallRequest{PAR_FREQUENCY, 1, kAllElementsOfParameter, 0}));
        const ose::SIGSELECT wanted[] = {1, SIG_UI_EVENT};
        ose::Signal* signal = ose::receive(wanted);
        EXPECT_EQ(userbase_serveUiEvent(&signal), 0);
    });
    ASSERT_EQ(FakeParameter::received.size(), 1u);
    EXPECT_EQ(FakeParameter::received[0].read<ResultReply>().screenParameter, PAR_FREQUENCY);
    EXPECT_EQ(freeRequestBlocks(), 70);
}

// The framework process reports more messages than queue 2 holds: it may
// not wait for its own queue, so it waits for the next tick instead.
TEST_F(UserbaseProcessesTest, FrameworkProcessNeverWaitsForItsOwnQueue) {
    method(kFrameworkWork) = [](Instance, Argument) {
        for (Instance p : {PAR_MEMORY_FREQUENCY, PAR_MEMORY_BANDWIDTH, PAR_MEMORY_STATE, PAR_MEMORY_DEMODULATION,
                           PAR_MEMORY_ATTENUATOR}) {
            EXPECT_EQ(reportAll(p), 0);
        }
        return kernel::kDone;
    };
    runSystem([this] { postCall(0, kFrameworkWork); });
    EXPECT_EQ(countFor(PAR_MEMORY_FREQUENCY), 17u);
    EXPECT_EQ(countFor(PAR_MEMORY_BANDWIDTH), 17u);
    EXPECT_EQ(countFor(PAR_MEMORY_STATE), 9u);
    EXPECT_EQ(countFor(PAR_MEMORY_DEMODULATION), 9u);
    EXPECT_EQ(countFor(PAR_MEMORY_ATTENUATOR), 9u);
}

// The event-loop process waits for room in queue 2; meanwhile the
// framework process changes a parameter, whose report waits until the
// running sequence has ended.
TEST_F(UserbaseProcessesTest, ChangeInTheFrameworkProcessWaitsForTheRunningSequence) {
    method(kFrameworkWork) = [](Instance, Argument) {
        EXPECT_EQ(change<std::int16_t>(PAR_LEVEL, 0, {42}, ChangeFlag::store | ChangeFlag::writeAndShow), 0);
        return kernel::kDone;
    };
    runSystem([this] {
        postCall(0, kFrameworkWork);
        for (Instance p : {PAR_MEMORY_FREQUENCY, PAR_MEMORY_BANDWIDTH, PAR_MEMORY_STATE}) {
            EXPECT_EQ(reportAll(p), 0);
        }
    });
    std::vector<Sent>& sent = FakeParameter::received;
    ASSERT_EQ(sent.size(), 17u + 17u + 9u + 1u);
    EXPECT_EQ(sent.back().instance(), PAR_LEVEL);
    EXPECT_EQ(numbersOf<std::int16_t>(sent.back().read<ValueReport>().elements), std::vector<std::int16_t>{42});
}

// A drain in the event-loop process that blocks keeps the store: the
// framework process waits at its door until the drain has returned.
Result slowDrain(Instance, const DrainEvent*) {
    happened.push_back("drain in");
    ose::delay(50);
    happened.push_back("drain out");
    return kernel::kDone;
}

TEST_F(UserbaseProcessesTest, OtherProcessWaitsWhileADrainBlocks) {
    happened.clear();
    method(kFrameworkWork) = [](Instance, Argument) {
        happened.push_back("framework enters");
        EXPECT_EQ(change<std::int16_t>(PAR_AUDIO_VOLUME, 0, {5}), 0);
        happened.push_back("framework changed");
        return kernel::kDone;
    };
    runSystem([this] {
        const Drain drain{DrainClass::Callback, slowDrain, 0, 0};
        ASSERT_EQ(userbase_setValueDrain(PAR_FREQUENCY, argumentOf(&drain)), 0);
        postCall(0, kFrameworkWork);
        EXPECT_EQ(change<std::uint32_t>(PAR_FREQUENCY, 0, {1}), 0);
    });
    EXPECT_EQ(happened, (std::vector<std::string>{"drain in", "framework enters", "drain out", "framework changed"}));
}

}  // namespace
}  // namespace paramdb::testing
