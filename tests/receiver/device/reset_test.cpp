// The reset of the receiver parameters as the listeners see it: framed by
// SetReset 1 and 0 to every listener, the operating mode first, then the
// reset values one by one in their fixed order, each already stored.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/receiver/device/device_fixture.h"

namespace receiver::testing {
namespace {

// Resets a running device and checks afterwards what the listeners recorded and what the parameter
// store holds. The tests set values of their own, clear the logs where earlier calls would disturb
// the comparison, start the reset and then compare. Expected numbers are read from the device
// through resetValue, so a changed default needs no edit here. The panel tests build on the same
// fixture and add the front-panel kind as a test parameter.
class ResetTest : public DeviceTest {
protected:
    // V has to match the size of the parameter's element, since sizeof value is the room handed
    // over. The value starts at zero, so a read that writes nothing yields 0 and not an undefined
    // number.
    template <typename V>
    V resetValue(std::int16_t parameter, std::int16_t element = 0) {
        V value{};
        device.GetResetValue(parameter, &value, sizeof value, nullptr, element, 1);
        return value;
    }
    // Gives the index of the first equal entry, or heard.size() when there is none; callers must
    // test for that size before using the result as a position.
    static std::ptrdiff_t positionOf(const std::vector<Heard>& heard, const Heard& wanted) {
        return std::find(heard.begin(), heard.end(), wanted) - heard.begin();
    }
};

TEST_F(ResetTest, ListenersSeeTheResetFramedAndInItsOrder) {
    runDevice([&] {
        ASSERT_EQ(device.AddSession(SessionKind::network, {}), 1);
        RecordingSession& remote = *sessionsMade[0];
        // Gives the reset something to undo, as both parameters are compared with their reset
        // values below.
        device.SetFrequency(123'456'000, nullptr);
        device.SetDemodulation(4, nullptr);
        // The two setters above were recorded as well; without clearing, front() would not be the
        // opening SetReset.
        remote.heard.clear();
        application.heard.clear();

        device.SetReset(1, &remote);

        const std::vector<Heard>& heard = remote.heard;
        // front() and back() on an empty vector are undefined, so the body ends here if fewer than
        // two calls were heard.
        ASSERT_GE(heard.size(), 2u);
        EXPECT_EQ(heard.front(), (Heard{"SetReset", {1}, &remote})) << "the requester hears the reset too";
        EXPECT_EQ(heard.back(), (Heard{"SetReset", {0}, &remote}));
        EXPECT_EQ(application.heard.front(), (Heard{"SetReset", {1}, &remote}));
        EXPECT_EQ(stored<std::uint32_t>(PAR_FREQUENCY), resetValue<std::uint32_t>(PAR_FREQUENCY));
        EXPECT_EQ(stored<std::int16_t>(PAR_DEMODULATION), resetValue<std::int16_t>(PAR_DEMODULATION));

        // Landmarks of the order: the mode before any value, the values in
        // list order, the measurement results element by element.
        const std::vector<Heard> order{
            {"SetOperatingMode", {0}, nullptr},
            {"SetDemodulation", {resetValue<std::int16_t>(PAR_DEMODULATION)}, &device},
            {"SetBandwidthIndex", {resetValue<std::int16_t>(PAR_BANDWIDTH_INDEX)}, &device},
            {"SetFrequency", {resetValue<std::uint32_t>(PAR_FREQUENCY)}, &device},
            {"SetFscanHoldTime", {resetValue<std::int16_t>(PAR_FSCAN_HOLD_TIME)}, &device},
            {"SetFscanControl", {0}, &device},
            {"SetFscanDwell", {resetValue<std::int16_t>(PAR_FSCAN_DWELL), -1}, &device},
            {"SetAmDepth", {resetValue<std::int16_t>(PAR_AM_DEPTH, 0), 0}, &device},
            {"SetFmDeviationStatus", {resetValue<std::int16_t>(PAR_FM_DEVIATION_STATUS, 0), 0}, &device},
            {"SetAmDepth", {resetValue<std::int16_t>(PAR_AM_DEPTH, 1), 1}, &device},
            {"SetFmDeviationStatus", {resetValue<std::int16_t>(PAR_FM_DEVIATION_STATUS, 2), 2}, &device},
            {"SetAverageTime", {0}, &device},
            {"SetDscanLevelLimit", {resetValue<std::int16_t>(PAR_DSCAN_LEVEL_LIMIT)}, &device},
        };
        // One below the first index, so that a landmark at any position passes the first
        // comparison.
        std::ptrdiff_t previous = -1;
        for (const Heard& landmark : order) {
            const std::ptrdiff_t at = positionOf(heard, landmark);
            // Has to come before the order check: a missing landmark is at heard.size(), which is
            // greater than previous and would pass as in order.
            ASSERT_LT(at, static_cast<std::ptrdiff_t>(heard.size())) << landmark.operation << " not heard";
            EXPECT_GT(at, previous) << landmark.operation << " out of order";
            previous = at;
        }
        // The closing SetReset is at size - 1, so the last landmark must be directly before it:
        // with 60 calls heard, at index 58.
        EXPECT_EQ(previous, static_cast<std::ptrdiff_t>(heard.size()) - 2) << "the last value before the end";
    });
}

struct PanelCase {
    std::int16_t panelKind;
    std::int16_t remoteScreen;
};

// Each front-panel kind in its own test: the framework process runs once a test.
class ResetPanelTest : public ResetTest, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(ResetPanelTest, TheFrontPanelKindDecidesTheDisplayAndMemoriesAreKept) {
    const PanelCase c = GetParam();
    runDevice([&] {
        device.SetEquipmentFlags(c.panelKind, 4, nullptr);
        device.SetMemoryFrequency(99'000'000, 12, nullptr);
        // Sets the opposite of what the reset should leave: kind 2 is given 0 and must end busy,
        // kind 1 is given 1 and must end not busy.
        device.SetDisplayEnable(static_cast<std::int16_t>(1 - c.remoteScreen), nullptr);
        device.SetReset(1, nullptr);
        EXPECT_EQ(device.IsModeBusy() != 0, c.remoteScreen != 0) << "front-panel kind " << c.panelKind;
        EXPECT_EQ(stored<std::uint32_t>(PAR_MEMORY_FREQUENCY, 12), 99'000'000u) << "memories keep their values";
    });
}

INSTANTIATE_TEST_SUITE_P(PanelKinds, ResetPanelTest, ::testing::Values(PanelCase{2, 1}, PanelCase{1, 0}));

TEST_F(ResetTest, AntennaNamesReturnToTheirResetNamesExceptPathZero) {
    runDevice([&] {
        device.SetAntennaNames("PATH ZERO", 0, nullptr, nullptr);
        device.SetAntennaNames("LOOP", 3, nullptr, nullptr);
        // LOOP is filled up with nine blanks to 13 characters; the 14th byte of the element is the
        // ending zero.
        ASSERT_EQ(storedText(PAR_ANTENNA_NAMES, 3, 14), "LOOP         ") << "stored padded to 13 characters";
        application.heard.clear();
        device.ResetAntennaNames();
        // The reset name itself is not spelled out here; it is enough that the name set above is
        // gone.
        EXPECT_NE(storedText(PAR_ANTENNA_NAMES, 3, 14), "LOOP         ");
        EXPECT_EQ(storedText(PAR_ANTENNA_NAMES, 0, 14), "PATH ZERO    ");
        // The recorded operation carries the name text after the method name, so it is matched by
        // its beginning: rfind from position 0 finds the prefix there or not at all.
        EXPECT_NE(std::find_if(application.heard.begin(), application.heard.end(),
                               [](const Heard& h) { return h.operation.rfind("SetAntennaNames", 0) == 0; }),
                  application.heard.end());
    });
}

}  // namespace
}  // namespace receiver::testing
