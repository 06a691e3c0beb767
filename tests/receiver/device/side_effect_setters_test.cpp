// The setters that do more than store: tuning contexts with the
// demodulation, the suppressed-range table with its bounds, cleaned and
// unique antenna names, infinite dwells and other attribute switches, scan
// runs with their directions, the combined measurement functions and the
// relayed self-test.

#include <gtest/gtest.h>

#include "tests/receiver/device/device_fixture.h"

namespace receiver::testing {
namespace {

// Follows setters whose effect reaches beyond their own parameter. Each test brings the device
// into a known state, makes the call and then looks at the parameters, attributes and recorded
// calls it should have touched, as well as at those it should have left alone. Several tests are
// one long sequence in which later expectations rest on earlier calls, so steps cannot be moved or
// removed singly. Suppressed ranges are held twice, in the device's table and as stored start and
// stop parameters, and both are checked.
class SideEffectSettersTest : public DeviceTest {
protected:
    // Most of these tests need one remote listener besides the application. The body gets it by
    // reference and does not run if the session did not get slot 1.
    void runWithSession(const std::function<void(RecordingSession&)>& body) {
        runDevice([&] {
            ASSERT_EQ(device.AddSession(SessionKind::network, {}), 1);
            body(*sessionsMade[0]);
        });
    }
    // Reads the range from the stored parameters and not from the table in the device, so a test
    // can compare the two. The element must not be negative, as it is cast to an unsigned index.
    SuppressRange storedRange(std::int16_t element) {
        return {stored<std::uint32_t>(PAR_SUPPRESS_START, static_cast<std::uint16_t>(element)),
                stored<std::uint32_t>(PAR_SUPPRESS_STOP, static_cast<std::uint16_t>(element))};
    }
};

TEST_F(SideEffectSettersTest, ADemodulationOfTheOtherGroupExchangesTheTuningContextsFirst) {
    runWithSession([&](RecordingSession& remote) {
        // Chooses the group first, so that the step and progression set next belong to this
        // group's context.
        device.SetDemodulation(0, nullptr);
        device.SetFrequencyStep(12'500, nullptr);
        device.StoreKnobProgression(3);
        // The second pair of parameters holds the context waiting for the other group: step 100
        // and progression 1.
        device.StoreFrequencyStep2(100);
        device.StoreKnobProgression2(1);
        remote.heard.clear();
        // The current pair, 12,500 and 3, must move to the third pair before the waiting pair, 100
        // and 1, becomes current; the other way round it would be overwritten and lost.
        device.SetDemodulation(4, nullptr);
        EXPECT_EQ(stored<std::uint32_t>(PAR_FREQUENCY_STEP_3), 12'500u);
        EXPECT_EQ(stored<std::int16_t>(PAR_KNOB_PROGRESSION_3), 3);
        EXPECT_EQ(stored<std::uint32_t>(PAR_FREQUENCY_STEP), 100u);
        EXPECT_EQ(stored<std::int16_t>(PAR_KNOB_PROGRESSION), 1);
        // The step comes from the device as a consequence, while the demodulation keeps the
        // caller's sender. The step is heard first.
        EXPECT_EQ(remote.heard, (std::vector<Heard>{{"SetFrequencyStep", {100}, &device},
                                                     {"SetDemodulation", {4}, nullptr}}));
        remote.heard.clear();
        device.SetDemodulation(5, nullptr);
        EXPECT_EQ(remote.names(), (std::vector<std::string>{"SetDemodulation"})) << "USB to LSB keeps the context";
    });
}

TEST_F(SideEffectSettersTest, SuppressedBoundsKeepTheTableAndItsCountInStep) {
    runWithSession([&](RecordingSession& remote) {
        // With no start yet, the stop alone makes entry 4 a single frequency. The start that
        // follows completes the same entry, so the count is 1 and not 2.
        device.SetSuppressStop(100'200'000, 4, nullptr);
        device.SetSuppressStart(100'000'000, 4, &remote);
        EXPECT_EQ(device.SuppressTable().entries[4], (SuppressRange{100'000'000, 100'200'000}));
        EXPECT_EQ(stored<std::int16_t>(PAR_SUPPRESS_COUNT), 1);
        EXPECT_EQ(application.heard.back(), (Heard{"SetSuppressStart", {100'000'000, 4}, &remote}));

        device.SetFrequency(145'000'000, nullptr);
        device.SetBandwidth(30'000, nullptr);
        // Command 0 enters the current frequency with half the bandwidth on either side:
        // 145,000,000 less and plus 15,000. Entry 4 is in use, so the first free one is 0.
        device.SetSuppressCommand(0, nullptr);
        EXPECT_EQ(storedRange(0), (SuppressRange{144'985'000, 145'015'000})) << "the first free entry";
        EXPECT_EQ(stored<std::int16_t>(PAR_SUPPRESS_COUNT), 2);

        // A start without a stop gives a single frequency, here one that lies inside the range
        // just entered.
        device.SetSuppressStart(144'990'000, 9, nullptr);
        // Command 1 sorts and joins. Three entries become two, moved to elements 0 and 1, and the
        // old places 4 and 9 must be cleared in the store too.
        device.SetSuppressCommand(1, nullptr);
        EXPECT_EQ(storedRange(0), (SuppressRange{100'000'000, 100'200'000}));
        EXPECT_EQ(storedRange(1), (SuppressRange{144'985'000, 145'015'000})) << "joined with the single frequency";
        EXPECT_EQ(storedRange(4), (SuppressRange{0, 0}));
        EXPECT_EQ(storedRange(9), (SuppressRange{0, 0}));
        EXPECT_EQ(stored<std::int16_t>(PAR_SUPPRESS_COUNT), 2);

        // Command 2 clears the entry chosen by the index, so the index has to be set before it.
        device.SetSuppressIndex(1, nullptr);
        device.SetSuppressCommand(2, nullptr);
        EXPECT_EQ(storedRange(1), (SuppressRange{0, 0}));
        device.SetSuppressCommand(3, nullptr);
        EXPECT_EQ(stored<std::int16_t>(PAR_SUPPRESS_COUNT), 0);
        application.heard.clear();
        // The count is already 0 from the call before, so no listener is told anything this time.
        device.SetSuppressCommand(3, nullptr);
        EXPECT_TRUE(application.heard.empty()) << "clearing an empty table does nothing";
    });
}

// Half a bandwidth below a low frequency would wrap to the top of the band:
// the range starts at the lowest frequency instead.
TEST_F(SideEffectSettersTest, ARangeAroundALowFrequencyStartsAtTheLowestFrequency) {
    runDevice([&] {
        // Half of 150,000 is 75,000, and 20,000 less 75,000 would wrap in 32 bits to
        // 4,294,912,296. The start is held at 10,000 instead, while the stop is the plain sum,
        // 95,000.
        device.SetFrequency(20'000, nullptr);
        device.SetBandwidth(150'000, nullptr);
        device.SetSuppressCommand(0, nullptr);
        EXPECT_EQ(storedRange(0), (SuppressRange{10'000, 95'000}));
        EXPECT_EQ(device.SuppressTable().entries[0], (SuppressRange{10'000, 95'000}));
    });
}

TEST_F(SideEffectSettersTest, AntennaNamesAreCutCleanedAndUnique) {
    runWithSession([&](RecordingSession& remote) {
        // A number that is not expected as an answer, so the 0 below must have been written by the
        // setter.
        std::int16_t result = 5;
        device.SetAntennaNames("dipole #1 outdoor mast", 2, &remote, &result);
        EXPECT_EQ(result, 0);
        // The text is put in capitals, the # becomes a blank and the rest is cut after 13
        // characters, which leaves OUT of outdoor.
        EXPECT_EQ(storedText(PAR_ANTENNA_NAMES, 2, 14), "DIPOLE  1 OUT");
        EXPECT_EQ(application.heard.back(), (Heard{"SetAntennaNames DIPOLE  1 OUT", {2}, &remote}));
        application.heard.clear();
        // The trailing blanks lie beyond the 13 characters kept, so this is the same name as that
        // of element 2 and is refused.
        device.SetAntennaNames("DIPOLE  1 OUT  ", 3, nullptr, &result);
        EXPECT_EQ(result, -1);
        device.SetAntennaNames("DIPOLE  1 OUT", 2, nullptr, &result);
        EXPECT_EQ(result, -1) << "also the element's own name";
        EXPECT_TRUE(application.heard.empty());
        EXPECT_EQ(storedText(PAR_ANTENNA_NAMES, 3, 14), "");
    });
}

TEST_F(SideEffectSettersTest, AnInfiniteDwellAndTheSwitchesSetAttributesAndLeaveTheValues) {
    runWithSession([&](RecordingSession& remote) {
        device.SetFscanDwell(250, nullptr, nullptr);
        std::uint8_t infinite = 1;
        // The flag makes the dwell infinite: 700 goes to the listeners, but the stored 250 stays
        // and attribute 8 marks the state. A later call without the flag removes the attribute.
        device.SetFscanDwell(700, &infinite, nullptr);
        EXPECT_EQ(stored<std::int16_t>(PAR_FSCAN_DWELL), 250);
        EXPECT_EQ(attributeOf(PAR_FSCAN_DWELL), 8);
        EXPECT_EQ(remote.heard.back(), (Heard{"SetFscanDwell", {700, 1}, nullptr}));
        device.SetFscanDwell(300, nullptr, nullptr);
        EXPECT_EQ(attributeOf(PAR_FSCAN_DWELL), 0);

        // Off comes first and sets attribute 16; on must then clear it. In the other order the
        // clearing would not be seen.
        const std::vector<std::pair<std::int16_t, std::uint8_t>> switches{{0, 16}, {1, 0}};
        for (const auto& [on, attribute] : switches) {
            device.SetFscanControl(on, nullptr);
            device.SetAverageTime(on, nullptr);
            EXPECT_EQ(attributeOf(PAR_FSCAN_HOLD_TIME), attribute);
            EXPECT_EQ(attributeOf(PAR_MEASURE_TIME), attribute);
        }
        device.SetTestLimitsValid(0, nullptr);
        // The attribute is the reverse of the argument: not valid sets 1, valid clears it.
        EXPECT_EQ(attributeOf(PAR_TEST_LIMITS), 1);
        EXPECT_EQ(remote.heard.back(), (Heard{"SetTestLimitsValid", {0}, nullptr}));
        EXPECT_EQ(device.GetTestLimitsValid(), 0);
        device.SetTestLimitsValid(1, nullptr);
        EXPECT_EQ(device.GetTestLimitsValid(), 1);
    });
}

TEST_F(SideEffectSettersTest, AScanRunFollowsItsDirectionAndEveryListenerHearsIt) {
    runWithSession([&](RecordingSession& remote) {
        device.StoreFscanRun(0);
        device.SetFscanRun(1, &remote);
        // The run value is the reverse of the direction: direction 1 is stored as 0 and direction
        // 0 as 1.
        EXPECT_EQ(stored<std::int16_t>(PAR_FSCAN_RUN), 0);
        EXPECT_EQ(remote.heard.back(), (Heard{"SetFscanRun", {1}, &remote})) << "the sender too";
        device.SetFscanRun(0, &remote);
        EXPECT_EQ(stored<std::int16_t>(PAR_FSCAN_RUN), 1);
        EXPECT_EQ(device.GetFscanDirection(), 0);
        // 2 is the stopped state. A direction given now does not start the scan, so the 2 must
        // still be there afterwards.
        device.StoreMscanRun(2);
        device.SetMscanRun(0, nullptr);
        EXPECT_EQ(stored<std::int16_t>(PAR_MSCAN_RUN), 2) << "a stopped scan stays stopped";
        // The accepted call before may have been heard; clearing leaves the log to the refused
        // direction alone.
        remote.heard.clear();
        device.SetMscanRun(2, nullptr);
        EXPECT_TRUE(remote.heard.empty()) << "a refused direction";
    });
}

TEST_F(SideEffectSettersTest, TheMeasurementFunctionsAreWhatAnyRemoteClientAskedFor) {
    runDevice([&] {
        ASSERT_EQ(device.AddSession(SessionKind::network, {}), 1);
        ASSERT_EQ(device.AddSession(SessionKind::network, {}), 2);
        RecordingSession& asking = *sessionsMade[0];
        RecordingSession& other = *sessionsMade[1];
        // Stands for a request the other session made earlier. The new request for 1 must be
        // joined with it: 1 and 4 give 5.
        other.functionMask = 4;
        device.SetFunctions(1, &asking);
        EXPECT_EQ(asking.heard, (std::vector<Heard>{{"SetFunctions", {1}, &asking}}));
        EXPECT_EQ(device.GetFunctionMask(), 5u);
        // The application hears the joined mask from the device, while the asking session hears
        // back its own 1. The other session hears nothing.
        EXPECT_EQ(application.heard, (std::vector<Heard>{{"SetFunctions", {5}, &device}}));
        EXPECT_TRUE(other.heard.empty());
    });
}

TEST_F(SideEffectSettersTest, TheSelftestIsRelayedTwiceToEveryOtherListener) {
    runWithSession([&](RecordingSession& remote) {
        std::int16_t result = 0;
        device.SetSelftest(0, 7, &remote, &result);
        // One call with 0 arrives as two, first with 1 and then with 0, both carrying the 7 and
        // the original sender.
        EXPECT_EQ(application.heard, (std::vector<Heard>{{"SetSelftest", {1, 7}, &remote},
                                                          {"SetSelftest", {0, 7}, &remote}}));
        EXPECT_TRUE(remote.heard.empty());
        device.SetTestStart(1, nullptr, &result);
        EXPECT_EQ(remote.heard.back(), (Heard{"SetTestStart", {1}, nullptr}));
    });
}

}  // namespace
}  // namespace receiver::testing
