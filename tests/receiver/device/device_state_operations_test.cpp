// The operations that keep no receiver parameter: device-only settings,
// status routing, measurement reports for the listeners and the trace
// sender, trace subscriptions and the file store's busy mark; and the
// getters that read a parameter's marker or infinite mark.

#include <gtest/gtest.h>

#include "receiver/device/file_store_link.h"
#include "tests/receiver/device/device_fixture.h"

namespace receiver::testing {
namespace device_state_operations_test {

// A trace sender that writes down what the receiver object hands it.
class NotingTraceSender : public QuietTraceSender {
public:
    // A Heard holds the call's name, its numbers and a listener. These three calls carry no
    // listener, so nullptr is noted and expectations on noted compare with nullptr.
    void SetScanState(std::int32_t status) override { noted.push_back({"SetScanState", {status}, nullptr}); }
    void PutLevel(std::int32_t value, std::int32_t status) override {
        noted.push_back({"PutLevel", {value, status}, nullptr});
    }
    // Keeps the argument alone; the record's bytes are dropped, so the notes show that a request
    // was passed on, not what it contained.
    void ApplyRequest(const std::uint8_t*, std::intptr_t argument) override {
        noted.push_back({"ApplyRequest", {argument}, nullptr});
    }
    std::vector<Heard> noted;
};

// The receiver object owns the sender it makes.
NotingTraceSender* traceSender = nullptr;
// Given to SetRemoteControlLinks as the factory. It keeps a second, non-owning pointer so that the
// test bodies can read the notes; a later call overwrites it.
CUdpTraceSender* makeTraceSender(CDevice&) {
    traceSender = new NotingTraceSender;
    return traceSender;
}

class DeviceStateOperationsTest : public DeviceTest {
protected:
    // The links are set before a test calls runDevice, so that the receiver object finds
    // makeTraceSender when it starts. The third link, the demodulation table, stays empty here.
    void SetUp() override {
        DeviceTest::SetUp();
        SetRemoteControlLinks({makeSession, makeTraceSender, nullptr});
    }
    // The link and the pointer live at namespace scope and would outlast the test. An empty link
    // detaches the test's volume again, and the pointer is dropped because the sender belongs to
    // the receiver object.
    void TearDown() override {
        SetFileStoreLink({});
        traceSender = nullptr;
        DeviceTest::TearDown();
    }
    // Runs the body with one network session in slot 1, behind the application in slot 0. What the
    // application heard while the session was added is cleared, so the body sees its own calls
    // only. A failed ASSERT leaves the lambda before the body is reached.
    void runWithSession(const std::function<void(RecordingSession&)>& body) {
        runDevice([&] {
            ASSERT_EQ(device.AddSession(SessionKind::network, {}), 1);
            application.heard.clear();
            body(*sessionsMade[0]);
        });
    }
    static NotingTraceSender& sender() { return *traceSender; }
};

TEST_F(DeviceStateOperationsTest, SettingsReachTheirListenersOnlyWhenTaken) {
    runWithSession([&](RecordingSession& remote) {
        // The second argument names the listener that made the change. A squelch step is told to
        // that listener as well, which is how a remote session gets its own setting echoed.
        device.SetSquelchStep(5, &remote);
        EXPECT_EQ(remote.heard, (std::vector<Heard>{{"SetSquelchStep", {5}, &remote}})) << "all, the sender too";
        device.SetTriggerSlope(1, &remote);
        // The count is still the one entry left by the squelch step: the trigger slope went to the
        // application but did not come back to the session that set it.
        EXPECT_EQ(remote.heard.size(), 1u) << "others only";
        EXPECT_EQ(application.heard.back(), (Heard{"SetTriggerSlope", {1}, &remote}));

        application.heard.clear();
        // Both values are outside what the device-only state takes, so no listener is told. The
        // scan status still reaches the trace sender, which therefore can be handed a value that
        // was not stored.
        device.SetSquelchStep(11, &remote);
        device.SetScanStatus(99, &remote);
        EXPECT_TRUE(application.heard.empty()) << "refused by the device-only state";
        EXPECT_EQ(sender().noted.back(), (Heard{"SetScanState", {99}, nullptr})) << "the trace sender hears it anyway";

        device.SetMemoryChannel(17, nullptr);
        application.heard.clear();
        // With -2 the current memory channel is taken instead: channel 17 was set just above, so
        // 17 is stored, and the application is told 17 rather than the -2 that was passed in.
        device.SetMemoryRangeFrom(-2, &remote);
        EXPECT_EQ(device.GetMemoryRangeFrom(), 17);
        EXPECT_EQ(application.heard.back(), (Heard{"SetMemoryRangeFrom", {17}, &remote}));
    });
}

TEST_F(DeviceStateOperationsTest, StatusRecordsGoWhereTheirTargetSays) {
    runWithSession([&](RecordingSession& remote) {
        // The same record is sent twice, first to a named target and then without one, so that
        // only the routing differs between the two halves.
        const StatusRecord status{36, 18, 0};
        // A status record's listener is written down with its target.
        device.ReportStatus(status, nullptr, &remote);
        // The third argument is the target. When it is given, that listener alone hears the record
        // and the message flag stays 0.
        EXPECT_EQ(remote.heard, (std::vector<Heard>{{"ReportStatus", {36, 18, 0}, &remote}}));
        EXPECT_TRUE(application.heard.empty());
        EXPECT_EQ(stored<std::int16_t>(PAR_MESSAGE_FLAG), 0) << "not for the front panel";

        remote.heard.clear();
        // Without a target the record goes to the listeners other than the one in the second
        // argument, and it is also put up on the front panel, which sets the message flag.
        device.ReportStatus(status, &remote, nullptr);
        EXPECT_TRUE(remote.heard.empty());
        EXPECT_EQ(application.heard, (std::vector<Heard>{{"ReportStatus", {36, 18, 0}, nullptr}}));
        EXPECT_EQ(stored<std::int16_t>(PAR_MESSAGE_FLAG), 1) << "shown on the front panel";
    });
}

TEST_F(DeviceStateOperationsTest, ReportsGoToTheOtherListenersAndTheTraceSender) {
    runWithSession([&](RecordingSession& remote) {
        // The session is named as the source, so it is passed over while the application and the
        // trace sender both get the level and its status.
        device.ReportLevel(-120, 1, &remote);
        EXPECT_TRUE(remote.heard.empty());
        EXPECT_EQ(application.heard, (std::vector<Heard>{{"ReportLevel", {-120, 1}, &remote}}));
        EXPECT_EQ(sender().noted.back(), (Heard{"PutLevel", {-120, 1}, nullptr}));
    });
}

TEST_F(DeviceStateOperationsTest, TraceSubscriptionsNeedTheExpansionRam) {
    runWithSession([&](RecordingSession& remote) {
        const std::uint8_t record[40]{};
        // Element 3 of the equipment flags marks the expansion RAM; the value comes first and the
        // index second. The notes are cleared afterwards so that setting the flag cannot be
        // mistaken for the subscription's effect.
        device.SetEquipmentFlags(0, 3, nullptr);
        sender().noted.clear();
        remote.heard.clear();
        device.SetUdpTrace(record, &remote, 77);
        EXPECT_TRUE(sender().noted.empty());
        // The refusal is answered to the asking session as a status record aimed at it, and the
        // request does not reach the trace sender.
        EXPECT_EQ(remote.heard, (std::vector<Heard>{{"ReportStatus", {38, 27, 0}, &remote}}));

        device.SetEquipmentFlags(1, 3, nullptr);
        // The same call with the flag at 1 is handed on, its argument 77 unchanged.
        device.SetUdpTrace(record, &remote, 77);
        EXPECT_EQ(sender().noted, (std::vector<Heard>{{"ApplyRequest", {77}, nullptr}}));
    });
}

// The volume, its mounted state and the change counter are at namespace scope because the link's
// lambdas capture nothing.
std::vector<std::uint8_t> volume;
bool mounted = false;
int changes = 0;

TEST_F(DeviceStateOperationsTest, TheFileCommandMarkNeedsAMountedVolume) {
    // The busy mark is the last byte of this buffer, so the vector is just long enough to hold it.
    volume.assign(kFileCommandBusyOffset + 1, 0);
    changes = 0;
    // The first function answers the volume's start, or nullptr while nothing is mounted; the
    // second is called when the volume's content has been changed.
    SetFileStoreLink({[]() { return mounted ? volume.data() : nullptr; }, []() { ++changes; }});
    runWithSession([&](RecordingSession& remote) {
        mounted = false;
        // Without a volume there is nowhere to keep the mark, so the command has no effect and the
        // application is not told.
        device.SetFileCommand(1, &remote);
        EXPECT_TRUE(application.heard.empty());
        mounted = true;
        device.SetFileCommand(1, &remote);
        EXPECT_EQ(volume[kFileCommandBusyOffset], 1);
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(application.heard, (std::vector<Heard>{{"SetFileCommand", {1}, &remote}}));
        device.SetFileCommand(0, &remote);
        EXPECT_EQ(volume[kFileCommandBusyOffset], 0);
    });
}

TEST_F(DeviceStateOperationsTest, MarkersCountsAndDwellsReadTheSameInEveryProcess) {
    runDevice([&] {
        // One set of answers from the five getters, taken as a whole so that the same reading can
        // be made in either process and compared field by field.
        struct Reading {
            std::int32_t fscanControl, averageTime, measureTimeFlag, count, dwell;
            std::uint8_t infiniteCount, infiniteDwell;
        };
        const auto read = [&] {
            Reading r{};
            r.fscanControl = device.GetFscanControl();
            r.averageTime = device.GetAverageTime();
            r.measureTimeFlag = device.GetMeasureTimeFlag();
            // The count is the return value, while the infinite mark comes back through the
            // pointer.
            r.count = device.GetFscanCount(&r.infiniteCount);
            r.dwell = device.GetMscanDwell(&r.infiniteDwell);
            return r;
        };
        const Reading defaults = read();
        EXPECT_EQ(defaults.fscanControl, 0);
        EXPECT_EQ(defaults.averageTime, 200'000);

        device.SetFscanControl(1, nullptr);
        device.SetMeasureTime(5'000'000, nullptr);
        // After this call the average time reads as the 5'000'000 of the measure time set before
        // it, not as 1, and the measure-time flag reads 1.
        device.SetAverageTime(1, nullptr);
        // No infinite mark is passed, yet 1001 reads back as infinite; 1000, set further down,
        // does not. The mark thus follows from the count when the caller gives none.
        device.SetFscanCount(1001, nullptr, nullptr);
        device.SetMscanDwell(30, nullptr, nullptr);
        std::uint8_t infinite = 1;
        // With the mark given as 1 the time in the same call is ignored: 30 stays stored and 40 is
        // lost.
        device.SetMscanDwell(40, &infinite, nullptr);
        // The first pass reads directly in the receiver object's process, the second by request
        // from a client process; both must meet the same expectations.
        for (const bool elsewhere : {false, true}) {
            Reading r{};
            if (elsewhere) {
                inClientProcess([&] { r = read(); });
            } else {
                r = read();
            }
            EXPECT_EQ(r.fscanControl, 1);
            EXPECT_EQ(r.averageTime, 5'000'000);
            EXPECT_EQ(r.measureTimeFlag, 1);
            EXPECT_EQ(r.count, 1001);
            EXPECT_EQ(r.infiniteCount, 1);
            EXPECT_EQ(r.infiniteDwell, 1);
            EXPECT_EQ(r.dwell, 30) << "the infinite mark leaves the stored time";
        }
        device.SetFscanCount(1000, nullptr, nullptr);
        // Starts at 1 so that the 0 expected below proves that the getter wrote the mark.
        std::uint8_t flag = 1;
        EXPECT_EQ(device.GetFscanCount(&flag), 1000);
        EXPECT_EQ(flag, 0);
        // A null destination is answered with null and nothing is copied.
        EXPECT_EQ(CopyStatusRecord(nullptr, StatusRecord{1, 2, 3}), nullptr);
    });
}

}  // namespace device_state_operations_test
}  // namespace receiver::testing
