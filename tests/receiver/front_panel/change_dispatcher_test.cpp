// Front-panel changes as the parameter store hands them to the receiver:
// every listener hears each changed element once, with its own value and
// the receiver object as sender, and parameters with follow-up work get it.

#include <gtest/gtest.h>

#include "platform/byteorder/byte_order.h"
#include "tests/receiver/device/device_fixture.h"

namespace receiver::testing {
namespace {

// The tests run inside a started device with one recording network session, so a change can be
// followed from the request to both listeners, the application and the session.
class ChangeDispatcherTest : public DeviceTest {
protected:
    // A front-panel change as the interface sends it: the elements in
    // big-endian order, stored and handed to the value drain.
    template <typename T>
    static void panelChange(std::int16_t parameter, std::uint16_t first, const std::vector<T>& values,
                            std::uint8_t attribute = 0) {
        // The buffer is sized in bytes while the request counts elements: twelve 32-bit values
        // make 48 bytes with a count of 12.
        std::vector<std::uint8_t> bytes(values.size() * sizeof(T));
        for (std::size_t i = 0; i < values.size(); ++i) byteorder::store_big(bytes.data() + i * sizeof(T), values[i]);
        ASSERT_EQ(send(paramdb::TransferRequest{paramdb::TransferMode::lastAnsweredByDrain, parameter, 3, -6, attribute, first,
                                                static_cast<std::uint16_t>(values.size()), bytes}),
                  0);
        // Reading the values back in the host's order shows that the store took the change and
        // turned the bytes round, before a test looks at the listeners.
        ASSERT_EQ(values, get<T>(parameter, first, static_cast<std::uint16_t>(values.size())));
    }
    // The drains are registered before a change is sent, since they carry it to the listeners.
    // Calls the application heard up to then are dropped, so that a test sees only its own.
    void runWithSession(const std::function<void(RecordingSession&)>& body) {
        runDevice([&] {
            CDevice::RegisterDrains();
            ASSERT_EQ(device.AddSession(SessionKind::network, {}), 1);
            application.heard.clear();
            body(*sessionsMade[0]);
        });
    }
};

TEST_F(ChangeDispatcherTest, AChangeOfSeveralElementsReachesEveryListenerWithEachElementsValue) {
    runWithSession([&](RecordingSession& remote) {
        // Twelve 32-bit elements: more than one element's worth of bytes.
        std::vector<std::uint32_t> frequencies;
        // Each value differs, 100 MHz for element 20 up to 111 MHz for element 31, so a value
        // paired with the wrong index would show.
        for (std::uint32_t i = 0; i < 12; ++i) frequencies.push_back(100'000'000 + i * 1'000'000);
        panelChange(PAR_MEMORY_FREQUENCY, 20, frequencies);
        std::vector<Heard> expected;
        for (std::uint32_t i = 0; i < 12; ++i) {
            expected.push_back({"SetMemoryFrequency", {frequencies[i], 20 + i}, &device});
        }
        EXPECT_EQ(application.heard, expected);
        EXPECT_EQ(remote.heard, expected);

        application.heard.clear();
        // State 3 sets the channel's scan flag and state 2 leaves it at 0, each for its own
        // channel from 16 to 18.
        panelChange<std::int16_t>(PAR_MEMORY_STATE, 16, {3, 2, 3});
        EXPECT_EQ(application.heard, (std::vector<Heard>{{"SetMemoryState", {3, 16}, &device},
                                                          {"SetMemoryState", {2, 17}, &device},
                                                          {"SetMemoryState", {3, 18}, &device}}));
        EXPECT_EQ(device.MemoryScanFlag(16), 1);
        EXPECT_EQ(device.MemoryScanFlag(17), 0);
        EXPECT_EQ(device.MemoryScanFlag(18), 1);
    });
}

TEST_F(ChangeDispatcherTest, ParametersWithFollowUpWork) {
    runWithSession([&](RecordingSession& remote) {
        // The stop is put at 100 MHz so that the new start of 150 MHz lies above it. The stop then
        // follows to 150 MHz and is announced before the start.
        device.SetFscanStop(100'000'000, nullptr);
        remote.heard.clear();
        panelChange<std::uint32_t>(PAR_FSCAN_START, 0, {150'000'000});
        EXPECT_EQ(stored<std::uint32_t>(PAR_FSCAN_STOP), 150'000'000u);
        EXPECT_EQ(remote.heard, (std::vector<Heard>{{"SetFscanStop", {150'000'000}, &device},
                                                     {"SetFscanStart", {150'000'000}, &device}}));

        // The hold time's marker (attribute byte 16) switches the stop
        // control off.
        for (const auto& [attribute, control] : {std::pair{16, 0}, std::pair{0, 1}}) {
            remote.heard.clear();
            // The hold time is 5 both times, so only the attribute can make the difference: 16
            // gives control 0, and 0 gives control 1.
            panelChange<std::int16_t>(PAR_FSCAN_HOLD_TIME, 0, {5}, static_cast<std::uint8_t>(attribute));
            EXPECT_EQ(remote.heard, (std::vector<Heard>{{"SetFscanHoldTime", {5}, &device},
                                                         {"SetFscanControl", {control}, &device}}));
        }

        remote.heard.clear();
        panelChange<std::int16_t>(PAR_FSCAN_COUNT, 0, {1001});
        EXPECT_EQ(remote.heard, (std::vector<Heard>{{"SetFscanCount", {1001, 1}, &device}}))
            << "the mode byte tells the infinite count";

        remote.heard.clear();
        // This parameter is stored like the others, but no call to the session follows.
        panelChange<std::int16_t>(PAR_KNOB_PROGRESSION, 0, {2});
        EXPECT_TRUE(remote.heard.empty());
    });
}

TEST_F(ChangeDispatcherTest, StoringIntoTheNextFreeChannelWhenNoneIsFreeIsReported) {
    runWithSession([&](RecordingSession& remote) {
        // State 2 in every channel leaves none free. The states go straight into the store.
        ASSERT_EQ(change<std::int16_t>(PAR_MEMORY_STATE, 0, std::vector<std::int16_t>(kMemoryChannels, 2),
                                       paramdb::ChangeFlag::store),
                  0);
        // Channel 5 is the mark: a failed search must leave the selection there.
        device.SetMemoryChannel(5, nullptr);
        device.SetMemorySaveMode(1, nullptr);
        remote.heard.clear();
        // The value -1 asks for the next free channel. With none free, the listeners get the range
        // value -3 and a status report without a sender, and no store call.
        panelChange<std::int16_t>(PAR_MEMORY_STORE, 0, {-1});
        EXPECT_EQ(stored<std::int16_t>(PAR_MEMORY_CHANNEL), 5);
        EXPECT_EQ(remote.heard, (std::vector<Heard>{{"SetMemoryRangeTo", {-3}, &device},
                                                     {"ReportStatus", {36, 18, 0}, nullptr}}));

        // State 0 frees channel 9 alone, so the same request now has one possible result. The
        // listeners are told 9, the channel found, not the -1 that was sent.
        ASSERT_EQ(change<std::int16_t>(PAR_MEMORY_STATE, 9, {0}, paramdb::ChangeFlag::store), 0);
        remote.heard.clear();
        panelChange<std::int16_t>(PAR_MEMORY_STORE, 0, {-1});
        EXPECT_EQ(stored<std::int16_t>(PAR_MEMORY_CHANNEL), 9);
        EXPECT_EQ(remote.heard.back(), (Heard{"SetMemoryStore", {9}, &device}));
    });
}

// The steps build on each other, so their order matters. A check with value 1 reports only after a
// setting has changed. After the baud change it reports twice, until a check with 0 ends it; after
// the mode change it reports once and the next check is silent.
TEST_F(ChangeDispatcherTest, NewSerialSettingsAskForAPowerDown) {
    struct Step {
        std::int16_t parameter;
        std::int16_t value;
        bool reported;
    };
    const Step steps[] = {
        {PAR_SERIAL_SETTINGS_CHECK, 1, false}, {PAR_SERIAL_BAUD, 3, false},
        {PAR_SERIAL_SETTINGS_CHECK, 1, true},  {PAR_SERIAL_SETTINGS_CHECK, 1, true},
        {PAR_SERIAL_SETTINGS_CHECK, 0, false}, {PAR_SERIAL_SETTINGS_CHECK, 1, false},
        {PAR_SERIAL_MODE, 1, false},           {PAR_SERIAL_SETTINGS_CHECK, 1, true},
        {PAR_SERIAL_SETTINGS_CHECK, 1, false},
    };
    runWithSession([&](RecordingSession& remote) {
        for (const Step& step : steps) {
            remote.heard.clear();
            panelChange<std::int16_t>(step.parameter, 0, {step.value});
            // The emptiness test must come first, as `back()` on an empty list is undefined. Only
            // the last call is looked at, since a step may cause other calls before the report.
            const bool reported = !remote.heard.empty() && remote.heard.back().operation == "ReportStatus";
            EXPECT_EQ(reported, step.reported) << "parameter " << step.parameter << " to " << step.value;
            if (reported) {
                EXPECT_EQ(remote.heard.back().values, (std::vector<std::int64_t>{0, 76, 0}));
            }
        }
    });
}

}  // namespace
}  // namespace receiver::testing
