// The receiver object's setters: a value is checked, stored and passed on
// to every listener but its sender, in slot order; a refused value goes
// nowhere; store-only changes start their refresh countdown once; the
// silent stores tell nobody.

#include <gtest/gtest.h>

#include <cstring>

#include "tests/receiver/device/device_fixture.h"

namespace receiver::testing {
namespace {

// Calls the device's setters and checks three things after each group of calls: the stored value,
// the calls recorded by the listeners, and the refresh countdown of the parameter. Tests about who
// hears what use runWithSessions, which hands them both remote sessions; the others need just the
// application or no listener. The sender argument decides who is left out, so a null sender or the
// device itself reaches both sessions and the application. The later tests turn to the form of the
// data, with fixed text lengths and arrays converted element by element.
class SettersTest : public DeviceTest {
protected:
    // The application in slot 0 and two recording sessions in slots 1 and 2.
    void runWithSessions(const std::function<void(RecordingSession&, RecordingSession&)>& body) {
        // The slot numbers are asserted first: a failing assertion leaves this lambda, so the body
        // never runs with a session missing. The session at index 0 of sessionsMade is the one in
        // slot 1.
        runDevice([&] {
            ASSERT_EQ(device.AddSession(SessionKind::network, {}), 1);
            ASSERT_EQ(device.AddSession(SessionKind::network, {}), 2);
            body(*sessionsMade[0], *sessionsMade[1]);
        });
    }
};

TEST_F(SettersTest, AChangeReachesEveryListenerButItsSenderAndIsStoredOnly) {
    runWithSessions([&](RecordingSession& first, RecordingSession& second) {
        device.SetGainControlMode(1, &first);
        EXPECT_EQ(stored<std::int16_t>(PAR_GAIN_CONTROL_MODE), 1);
        EXPECT_EQ(application.heard, (std::vector<Heard>{{"SetGainControlMode", {1}, &first}}));
        EXPECT_TRUE(first.heard.empty());
        // The application's log was checked just above, so equality here shows that the second
        // session got the same arguments and the same sender.
        EXPECT_EQ(second.heard, application.heard);
        EXPECT_EQ(countdownOf(PAR_GAIN_CONTROL_MODE), 4);

        // The device is not one of the listeners, so naming it as sender leaves nobody out: first
        // goes from no calls to one, the application from one to two.
        device.SetGainControlMode(1, &device);
        EXPECT_EQ(first.heard.size(), 1u) << "the same value is passed on again";
        EXPECT_EQ(application.heard.size(), 2u);
    });
}

TEST_F(SettersTest, EveryKindOfSetterPassesItsArgumentsOn) {
    runWithSessions([&](RecordingSession& first, RecordingSession& second) {
        std::uint8_t mode = 8;
        device.SetFrequencyOffset(-75'000, nullptr);
        // This is above the largest signed 32-bit number, 2,147,483,647, so it must stay unsigned
        // in the store and in the recorded call.
        device.SetFscanStart(3'000'000'000, nullptr);
        device.SetFscanCount(1001, &mode, nullptr);
        // Without a mode pointer the listeners hear -1 as the second argument, where the call
        // before gave them the 8 it pointed to.
        device.SetFscanCount(12, nullptr, nullptr);
        device.SetAudioVolume(40, nullptr);
        // The array is zero behind its text, so a setter that reads a fixed number of bytes finds
        // defined ones there.
        char label[40] = "LOCKED BY REMOTE";
        device.SetKeyboardLockLabel(label, &second);
        const std::vector<Heard> expected{{"SetFrequencyOffset", {-75'000}, nullptr},
                                          {"SetFscanStart", {3'000'000'000}, nullptr},
                                          {"SetFscanCount", {1001, 8}, nullptr},
                                          {"SetFscanCount", {12, -1}, nullptr},
                                          {"SetAudioVolume", {40}, nullptr},
                                          {"SetKeyboardLockLabel LOCKED BY REMOTE", {}, &second}};
        // Comparing the whole log also fails on a surplus call or a changed order. The label sent
        // by second is included, since first is not its sender.
        EXPECT_EQ(first.heard, expected);
        EXPECT_EQ(stored<std::uint32_t>(PAR_FSCAN_START), 3'000'000'000u);
        EXPECT_EQ(stored<std::int16_t>(PAR_AUDIO_VOLUME), 40);
        EXPECT_EQ(countdownOf(PAR_AUDIO_VOLUME), 0) << "saved and shown at once";
        EXPECT_EQ(countdownOf(PAR_FSCAN_COUNT), 4);
    });
}

TEST_F(SettersTest, ARefusedValueIsNeitherStoredNorPassedOnNorCounted) {
    runWithSessions([&](RecordingSession& first, RecordingSession&) {
        device.SetGainControlMode(2, nullptr);
        // One above the limit: an offset of 75,000 below zero is accepted in the test before this
        // one.
        device.SetFrequencyOffset(75'001, nullptr);
        // State 3 is valid, as the scan flag test shows with channel 17, so it is the indexes 1000
        // and -1 that are refused here.
        device.SetMemoryState(3, 1000, nullptr);
        device.SetMemoryState(3, -1, nullptr);
        EXPECT_TRUE(first.heard.empty());
        EXPECT_TRUE(application.heard.empty());
        EXPECT_EQ(stored<std::int16_t>(PAR_GAIN_CONTROL_MODE), 0);
        EXPECT_EQ(countdownOf(PAR_GAIN_CONTROL_MODE), 0);
        EXPECT_FALSE(reported(paramdb::UserbaseCode::rangeOutside)) << "a bad index never reaches the store";
    });
}

TEST_F(SettersTest, ARunningCountdownIsNotReloaded) {
    runDevice([&] {
        device.SetGainControlMode(1, nullptr);
        // A number between 0 and the starting 4 makes the difference visible: a reload would put
        // it back to 4.
        GetRefreshTables().countdown[PAR_GAIN_CONTROL_MODE] = 2;
        device.SetGainControlMode(0, nullptr);
        EXPECT_EQ(countdownOf(PAR_GAIN_CONTROL_MODE), 2);
        // The starting count depends on the parameter: 40 for the display mode, 4 for the gain
        // control mode.
        device.SetDisplayMode(1, nullptr);
        EXPECT_EQ(countdownOf(PAR_DISPLAY_MODE), 40);
    });
}

TEST_F(SettersTest, TheMemoryStateKeepsTheChannelsScanFlag) {
    runDevice([&] {
        device.SetMemoryState(3, 17, nullptr);
        EXPECT_EQ(device.MemoryScanFlag(17), 1);
        device.SetMemoryState(4, 17, nullptr);
        EXPECT_EQ(device.MemoryScanFlag(17), 1) << "a refused value leaves the flag";
        // State 3 set the flag of channel 17 and state 2 takes it away again; the refused 4 in
        // between changed nothing.
        device.SetMemoryState(2, 17, nullptr);
        EXPECT_EQ(device.MemoryScanFlag(17), 0);
        EXPECT_EQ(application.heard.back(), (Heard{"SetMemoryState", {2, 17}, nullptr}));
    });
}

TEST_F(SettersTest, SilentStoresTellNobody) {
    runWithSessions([&](RecordingSession& first, RecordingSession&) {
        device.StoreFrequencyStep2(12'500);
        device.StoreModuleLabels("CONVERTER B:   ", 13);
        // A setter with a sender argument that still passes nothing on, unlike the setters in the
        // tests above.
        device.SetSerialNumber("100123/004          ", nullptr);
        EXPECT_TRUE(first.heard.empty());
        EXPECT_TRUE(application.heard.empty());
        EXPECT_EQ(stored<std::uint32_t>(PAR_FREQUENCY_STEP_2), 12'500u);
        // Fifteen characters were given and fourteen come back, because the last byte of the
        // 15-byte element holds the ending zero. The label was stored for type 13 and is read from
        // element 7.
        EXPECT_EQ(storedText(PAR_MODULE_LABELS, 7, 15), "CONVERTER B:  ") << "types 12 and 13 share element 7";
    });
}

// A text setter takes exactly its parameter's bytes from the caller (the
// store ends a stored text within its element).
TEST_F(SettersTest, ATextSetterReadsItsFixedLength) {
    runDevice([&] {
        std::array<char, 30> versions{};
        // There is no zero among the 30 bytes, so the end of the text has to come from the store,
        // which keeps 29 of them.
        std::memset(versions.data(), 'v', versions.size());
        device.SetSoftwareVersions(versions.data(), 4, nullptr);
        EXPECT_EQ(storedText(PAR_SOFTWARE_VERSIONS, 4, 30), std::string(29, 'v'));
    });
}

// The traces hold 16-bit elements; their callers hand over 32-bit values,
// whose bytes as they lie in memory are not the elements.
TEST_F(SettersTest, AnArrayStoreKeepsTheValuesAsTheParametersElements) {
    runDevice([&] {
        // Copied as raw bytes on a little-endian machine, -120 would fill two elements with -120
        // and -1, and the 0 would fill the next two. The expected values need a conversion one by
        // one.
        const std::int32_t trace[] = {-120, 0, 250, 17};
        device.StoreDscanTrace(trace, 10, 4);
        EXPECT_EQ(get<std::int16_t>(PAR_DSCAN_TRACE, 10, 4), (std::vector<std::int16_t>{-120, 0, 250, 17}));
        // The 250 above is accepted and 251 is not. As the first value it refuses the whole call,
        // so elements 20 and 21 stay 0.
        const std::int32_t refused[] = {251, 0};
        device.StoreDscanTrace(refused, 20, 2);
        EXPECT_EQ(get<std::int16_t>(PAR_DSCAN_TRACE, 20, 2), (std::vector<std::int16_t>{0, 0})) << "first value checked";
        // The large number comes second, behind an acceptable first value, and is stored as it is.
        const std::int32_t unchecked[] = {0, 9999};
        device.StoreIfpanTrace63(unchecked, 61, 2);
        EXPECT_EQ(get<std::int16_t>(PAR_IFPAN_TRACE_63, 61, 2), (std::vector<std::int16_t>{0, 9999}));
    });
}

}  // namespace
}  // namespace receiver::testing
