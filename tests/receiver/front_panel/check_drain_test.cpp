// Values proposed on the front panel: the receiver application decides
// through a trial request; a refusal keeps the current value and shows the
// reason as the notice text.

#include <gtest/gtest.h>

#include "platform/byteorder/byte_order.h"
#include "tests/receiver/device/device_fixture.h"

namespace receiver::testing {
namespace {

class CheckDrainTest : public DeviceTest {
protected:
    // What the interface gets back: the status word, the value it is to show, and the attribute
    // byte that goes with it.
    struct Answer {
        std::uint16_t status;
        std::int64_t value;
        std::uint8_t attribute;
    };

    // Proposes element 0 as the interface does and takes the store's
    // answer to the interface.
    template <typename T>
    Answer propose(std::int16_t parameter, T value) {
        std::vector<std::uint8_t> bytes(sizeof(T));
        byteorder::store_big(bytes.data(), value);
        // Earlier messages are thrown away, so that the last one taken below belongs to this
        // proposal.
        takeSent();
        EXPECT_EQ(send(paramdb::CheckRequest{parameter, 3, -6, 0, 0, 1, bytes}), 0);
        // The answer comes last, after the notice text's report.
        std::vector<paramdb::testing::Sent> sent = takeSent();
        // Without this guard `back()` would read an empty list. The failure is recorded first,
        // because the empty answer has status 0 and would look like an acceptance.
        if (sent.empty()) {
            ADD_FAILURE() << "no answer to the proposal";
            return {};
        }
        const auto reply = sent.back().read<paramdb::CheckReply>();
        return {reply.status, paramdb::testing::numbersOf<T>(reply.value).at(0), reply.flag};
    }
    // The drains must be registered before the first proposal, since the answer comes through
    // them.
    void runChecked(const std::function<void()>& body) {
        runDevice([&] {
            CDevice::RegisterDrains();
            body();
        });
    }
};

TEST_F(CheckDrainTest, ARefusedValueKeepsTheCurrentOneAndSaysWhy) {
    runChecked([&] {
        device.SetAttenuator(1, nullptr);
        // A non-zero answer from the application is a refusal. The reply then carries the current
        // value 1 instead of the proposed 0, and the notice text gives the reason.
        application.checkAnswer = {39, 77, 0};
        const Answer refused = propose<std::int16_t>(PAR_ATTENUATOR, 0);
        EXPECT_EQ(refused.status, paramdb::statusWord(2, 5));
        EXPECT_EQ(refused.value, 1);
        EXPECT_EQ(storedText(PAR_NOTICE_TEXT, 0, 40), "FILE SYSTEM BUSY, TRY LATER");

        // An empty answer accepts, and the proposed value itself comes back with status 0.
        application.checkAnswer = {};
        const Answer accepted = propose<std::int16_t>(PAR_ATTENUATOR, 0);
        EXPECT_EQ(accepted.status, 0);
        EXPECT_EQ(accepted.value, 0);
    });
}

TEST_F(CheckDrainTest, ARefusedMeasurementTimeKeepsItsMarker) {
    runChecked([&] {
        application.checkAnswer = {39, 77, 0};
        EXPECT_EQ(propose<std::int32_t>(PAR_MEASURE_TIME, 1'000'000).attribute, 16) << "default data: the marker";
        // A time set explicitly takes the marker away, so the same refused proposal now returns
        // attribute 0.
        device.SetAverageTime(1, nullptr);
        EXPECT_EQ(propose<std::int32_t>(PAR_MEASURE_TIME, 1'000'000).attribute, 0);
    });
}

TEST_F(CheckDrainTest, AScanRunAsksToInitiateUnlessItStops) {
    runChecked([&] {
        // Value 2, the stop, goes first, before another run value has made the application record
        // a request to initiate.
        for (const auto& [value, initiates] : {std::pair{2, false}, std::pair{1, true}, std::pair{0, true}}) {
            propose<std::int16_t>(PAR_FSCAN_RUN, static_cast<std::int16_t>(value));
            EXPECT_EQ(application.askedToInitiate, initiates) << "run value " << value;
        }
    });
}

// The two steps, 12,500 and 100, differ so that the exchange can be seen. Accepting demodulation 4
// makes 100 the current step and puts the former 12,500 away in the third step parameter. A
// refusal must move neither.
TEST_F(CheckDrainTest, AnAcceptedDemodulationOfTheOtherGroupBringsItsTuningContext) {
    runChecked([&] {
        device.SetDemodulation(0, nullptr);
        device.SetFrequencyStep(12'500, nullptr);
        device.StoreFrequencyStep2(100);
        application.checkAnswer = {39, 77, 0};
        propose<std::int16_t>(PAR_DEMODULATION, 4);
        EXPECT_EQ(stored<std::uint32_t>(PAR_FREQUENCY_STEP), 12'500u) << "a refusal leaves the contexts";

        application.checkAnswer = {};
        propose<std::int16_t>(PAR_DEMODULATION, 4);
        EXPECT_EQ(stored<std::uint32_t>(PAR_FREQUENCY_STEP), 100u);
        EXPECT_EQ(stored<std::uint32_t>(PAR_FREQUENCY_STEP_3), 12'500u);
    });
}

// A proposal moves only the opposite limit, and only when the gap would fall below the minimum
// span. The proposed limit itself stays as it was in the store, because a check does not write it.
TEST_F(CheckDrainTest, TheDigitalScanKeepsItsMinimumSpan) {
    struct Case {
        std::int16_t proposed;  // PAR_DSCAN_START or PAR_DSCAN_STOP
        std::uint32_t value;
        std::uint32_t start, stop;  // before
        std::uint32_t startAfter, stopAfter;
    };
    runChecked([&] {
        const std::uint32_t span = static_cast<std::uint32_t>(device.GetMinDscanSpan());
        const std::uint32_t top = device.GetMaxFrequency();
        const std::uint32_t bottom = device.GetMinFrequency();
        // With the stop at 200 MHz, a proposed start of 200 MHz pushes the stop up by one span. A
        // gap of exactly one span is enough and changes nothing. Near the ends of the range the
        // moved limit halts at the top or bottom frequency, even if the span is then not reached.
        const Case cases[] = {
            {PAR_DSCAN_START, 100'000'000, 90'000'000, 200'000'000, 90'000'000, 200'000'000},
            {PAR_DSCAN_START, 200'000'000, 90'000'000, 200'000'000, 90'000'000, 200'000'000 + span},
            {PAR_DSCAN_START, top - span / 2, 90'000'000, 200'000'000, 90'000'000, top},
            {PAR_DSCAN_STOP, 100'000'000, 100'000'000 - span, 300'000'000, 100'000'000 - span, 300'000'000},
            {PAR_DSCAN_STOP, 100'000'000, 99'999'999, 300'000'000, 100'000'000 - span, 300'000'000},
            {PAR_DSCAN_STOP, bottom + span / 2, bottom + span, 300'000'000, bottom, 300'000'000},
        };
        for (const Case& c : cases) {
            // Both limits are set anew for each case, as the case before may have moved one.
            device.SetDscanStart(c.start, nullptr);
            device.SetDscanStop(c.stop, nullptr);
            propose<std::uint32_t>(c.proposed, c.value);
            EXPECT_EQ(stored<std::uint32_t>(PAR_DSCAN_START), c.startAfter) << "proposed " << c.value;
            EXPECT_EQ(stored<std::uint32_t>(PAR_DSCAN_STOP), c.stopAfter) << "proposed " << c.value;
        }
    });
}

}  // namespace
}  // namespace receiver::testing
