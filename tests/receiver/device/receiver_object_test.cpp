// The receiver object itself: its display-refresh timer (retried when no
// timer was free), the ring of status messages for the front panel, the
// search through the memory-scan flags, the trace destination restored at
// start, and the store's start-up-complete event.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/receiver/device/device_fixture.h"

namespace receiver::testing {
namespace {

using board::RiscTimerTable;

constexpr board::Address kTimerCommand = board::InternalRegisterBlock::kBase + RiscTimerTable::kTimerCommand;
// This makes one tick about 39.7 microseconds; a refresh period of another length has to be
// converted at the same rate.
constexpr std::uint32_t kRefreshTicks = 1259;  // 50 ms

class ReceiverObjectTest : public DeviceTest {
protected:
    // Timer commands that armed a one-shot count of 50 ms, since the last look.
    unsigned refreshArmings() {
        unsigned armings = 0;
        for (const board::Access& access : recorder.accesses()) {
            // The mask keeps the top two bits and the 16-bit count and leaves out the bits
            // between, so the match does not depend on them. The value looked for is 0x800004EB,
            // 1259 being 0x4EB.
            if (access.kind == board::AccessKind::write && access.address == kTimerCommand &&
                (access.value & 0xC000FFFF) == (0x80000000 | kRefreshTicks)) {
                ++armings;
            }
        }
        // Forgetting the accesses makes the next call count from here; without it earlier armings
        // would be counted twice.
        recorder.forget_accesses();
        return armings;
    }

    static std::string messageText() { return storedText(PAR_MESSAGE_TEXT, 0, 40); }
};

TEST_F(ReceiverObjectTest, TheRefreshTimerRunsEveryFiftyMillisecondsFromTheAttach) {
    runDevice([&] {
        EXPECT_NE(device.DeviceTimer(), kNoTimer);
        // Called only to forget the arming done at the attach, so that the count below covers the
        // following 190 ms alone.
        refreshArmings();
        const std::uint64_t until = ose::host::now_us() + 190'000;
        serveUntil([&] { return ose::host::now_us() >= until; });
        EXPECT_EQ(refreshArmings(), 4u) << "re-armed after every expiry";

        device.StopRefreshTimer();
        EXPECT_EQ(device.DeviceTimer(), kNoTimer);
        // A changed setting gives the refresh work to do, and that can start a timer that was
        // missing. After a deliberate stop it must not.
        device.SetGainControlMode(1, nullptr);
        EXPECT_EQ(device.DeviceTimer(), kNoTimer) << "a stopped refresh stays stopped";
    });
}

// With every timer in use when the receiver object was attached, its
// refresh would never run and the values it stores would never be saved:
// it starts the refresh as soon as it has work and a timer is free.
TEST_F(ReceiverObjectTest, ARefreshTimerThatWasNotFreeIsStartedOnceOneIs) {
    runDevice([&] {
        // Gives the device's own timer back first, so that all kTimerRecords records can be taken
        // below.
        device.StopRefreshTimer();
        std::vector<TimerHandle> taken(kTimerRecords);
        for (TimerHandle& handle : taken) {
            ASSERT_EQ(StartTimerSignal(driver, &handle, 1'000'000, false, ose::current_process(), 1), 0u);
        }
        // Finds no record free. Unlike after a stop, the refresh is still wanted, so later
        // settings try again.
        device.StartRefreshTimer();
        EXPECT_EQ(device.DeviceTimer(), kNoTimer);
        // The setting is used for its side effect: it makes work for the refresh and so triggers
        // another attempt, which fails while the records are all taken.
        device.SetGainControlMode(1, nullptr);
        EXPECT_EQ(device.DeviceTimer(), kNoTimer) << "still no timer free";

        CancelTimer(driver, taken[5]);
        // The mode goes back to 0 so that this is again a change, and the attempt now finds the
        // record just released.
        device.SetGainControlMode(0, nullptr);
        EXPECT_NE(device.DeviceTimer(), kNoTimer);
        for (const TimerHandle handle : taken) CancelTimer(driver, handle);
    });
}

TEST_F(ReceiverObjectTest, AStatusRecordWaitsOnceAndIsShownInUpperCaseWithItsFrequency) {
    runDevice([&] {
        // The third field is a frequency in Hz. It is cut to whole megahertz, 1'234'567'890 giving
        // 1234, and the text appears without a call to ShowStatusMessage.
        device.PushStatus({37, 53, 1'234'567'890});
        EXPECT_EQ(messageText(), "LEVEL TOO HIGH AT 1234 MHZ");
        EXPECT_EQ(stored<std::int16_t>(PAR_MESSAGE_FLAG), 1);

        // These two equal records wait behind the message on show, and the second is not queued
        // because the first is still waiting.
        device.PushStatus({37, 26, 0});
        device.PushStatus({37, 26, 0});
        device.ShowStatusMessage();
        EXPECT_EQ(messageText(), "PRESELECTOR NOT INSTALLED");
        device.ShowStatusMessage();
        EXPECT_EQ(messageText(), "PRESELECTOR NOT INSTALLED") << "queued once: nothing more to show";

        device.PushStatus({37, 26, 0});
        EXPECT_EQ(messageText(), "PRESELECTOR NOT INSTALLED") << "queued again once shown";
        device.ShowStatusMessage();
        // An all-zero record takes effect at once: it blanks the text, while the message flag
        // stays 1.
        device.PushStatus({0, 0, 0});
        EXPECT_EQ(messageText(), "");
        EXPECT_EQ(stored<std::int16_t>(PAR_MESSAGE_FLAG), 1);
    });
}

TEST_F(ReceiverObjectTest, TheRingKeepsNineWaitingRecordsAndDropsATenth) {
    runDevice([&] {
        // The first record goes straight to the panel and takes no place among the nine that can
        // wait.
        device.PushStatus({37, 1, 0});
        // Ten different records for nine places: texts 2 to 10 fit and 11 does not.
        for (std::uint8_t text = 2; text <= 11; ++text) device.PushStatus({37, text, 0});
        std::vector<std::string> shown;
        // Shows more often than there are records waiting, so the end of the queue is seen as a
        // text that repeats.
        for (int i = 0; i < 11; ++i) {
            device.ShowStatusMessage();
            shown.push_back(messageText());
        }
        EXPECT_EQ(shown.front(), "VALUE TOO LOW");
        // Text 2 is shown first, at position 0, so text 10 is at position 8.
        EXPECT_EQ(shown[8], "NOT DURING MEMORY SCAN") << "text 10 waited as the ninth";
        EXPECT_EQ(shown[9], "NOT DURING MEMORY SCAN") << "text 11 was dropped";
    });
}

TEST_F(ReceiverObjectTest, AFrequencyIsAppendedOnlyWhereTheTextLeavesRoomForIt) {
    runDevice([&] {
        // The megahertz are cut and not rounded: 2'999'999'999 Hz gives 2999, where rounding would
        // give 3000. The finished line has 32 characters.
        device.PushStatus({37, 61, 2'999'999'999});
        EXPECT_EQ(messageText(), "SYNTHESIZER UNLOCKED AT 2999 MHZ");
    });
}

TEST_F(ReceiverObjectTest, MemoryChannelsAreFoundByTheirScanFlags) {
    runDevice([&] {
        for (const std::int16_t channel : {std::int16_t{0}, std::int16_t{17}, std::int16_t{998}}) {
            // State 3 sets the scan flag of a channel. The three chosen are the first one, one in
            // the middle and one just below the last, 999.
            device.SetMemoryState(3, channel, nullptr);
        }
        // The search begins after the channel given, so -1 includes channel 0, while 0 itself is
        // passed over and gives 17.
        EXPECT_EQ(FindNextMemoryChannel(device, -1), 0);
        EXPECT_EQ(FindNextMemoryChannel(device, 0), 17);
        // There is no wrap to the beginning: with no flagged channel left above, the answer is -1.
        EXPECT_EQ(FindNextMemoryChannel(device, 998), -1);
        EXPECT_EQ(FindNextMemoryChannel(device, 999), -1);
        // For the backward search -1 stands for a start past the end, so the highest flagged
        // channel is found.
        EXPECT_EQ(FindPreviousMemoryChannel(device, -1), 998);
        EXPECT_EQ(FindPreviousMemoryChannel(device, 17), 0);
        EXPECT_EQ(FindPreviousMemoryChannel(device, 0), -1);
    });
}

// A trace sender that notes what it is told.
class NotedTraceSender : public QuietTraceSender {
public:
    void SetDemodulationName(std::int32_t demodulation, const ScpiEnumEntry& entry) override {
        names.push_back(std::to_string(demodulation) + "=" + entry.name);
    }
    void SetDefaultDestination(std::uint32_t address, std::int16_t port, std::uint32_t tags,
                               std::uint32_t flags) override {
        destinations.push_back({address, static_cast<std::uint32_t>(port), tags, flags});
    }
    ~NotedTraceSender() override { ++sendersDeleted; }
    std::vector<std::string> names;
    std::vector<std::array<std::uint32_t, 4>> destinations;
    // Static, so that the count can still be read after the sender itself has been deleted.
    static inline int sendersDeleted = 0;
};

NotedTraceSender* madeSender = nullptr;

// The receiver object owns the sender it makes.
CUdpTraceSender* makeSender(CDevice&) {
    // A receiver object started later overwrites this pointer, so it refers to the newest sender
    // and does not keep the earlier one alive.
    madeSender = new NotedTraceSender;
    return madeSender;
}

// The parser's demodulation enumeration: two aliases follow the first
// entry of their values.
const ScpiEnumEntry kDemodulations[] = {{"FM", 0, 0},  {"AM", 1, 0},  {"PULSe", 2, 0}, {"IQ", 6, 0}, {"I", 6, 0},
                                        {"USB", 4, 0}, {"LSB", 5, 0}, {"CW", 3, 0},    {"C", 3, 0},  {"", 0, 0}};

TEST_F(ReceiverObjectTest, TheTraceSenderMadeAtStartNamesEachDemodulationByItsFirstEntry) {
    SetRemoteControlLinks({makeSession, makeSender, kDemodulations});
    runDevice([&] {
        EXPECT_EQ(device.TraceSender(), madeSender);
        EXPECT_EQ(madeSender->names,
                  (std::vector<std::string>{"0=FM", "1=AM", "2=PULSe", "3=CW", "4=USB", "5=LSB", "6=IQ"}));
    });
}

TEST_F(ReceiverObjectTest, TheStoredTraceDestinationReachesTheSenderOnlyWithTheExpansionRam) {
    SetRemoteControlLinks({makeSession, makeSender, nullptr});
    runDevice([&] {
        // Stores the octets 192, 172, 152 and 132, which are C0, AC, 98 and 84 in hexadecimal.
        // Packed with element 0 highest they make the 0xC0AC9884 expected below.
        for (std::int16_t i = 0; i < 4; ++i) device.StoreUdpTraceAddress(static_cast<std::int16_t>(192 - i * 20), i);
        device.StoreUdpTracePort(5555);
        device.StoreUdpTraceTags(0x7);
        device.StoreUdpTraceFlags(0x100);
        // Counted before the first restore, so the difference at the end covers both calls,
        // including the one that passes no destination on.
        const unsigned timersBefore = [] {
            unsigned used = 0;
            for (unsigned n = 0; n < kTimerRecords; ++n) used += TimerRecordAt(n).inUse;
            return used;
        }();
        device.RestoreTraceDestination();
        EXPECT_TRUE(madeSender->destinations.empty()) << "no expansion RAM";

        device.SetEquipmentFlags(1, 3, nullptr);
        device.RestoreTraceDestination();
        ASSERT_EQ(madeSender->destinations.size(), 1u);
        EXPECT_EQ(madeSender->destinations[0], (std::array<std::uint32_t, 4>{0xC0AC9884, 5555, 0x7, 0x100}));
        unsigned timersAfter = 0;
        for (unsigned n = 0; n < kTimerRecords; ++n) timersAfter += TimerRecordAt(n).inUse;
        EXPECT_EQ(timersAfter, timersBefore + 2) << "each restore starts the 30 s tick";
    });
}

// Every start renews the receiver object: the sender the one before made
// goes with it.
TEST_F(ReceiverObjectTest, TheTraceSenderGoesWithTheReceiverObjectThatMadeIt) {
    SetRemoteControlLinks({makeSession, makeSender, nullptr});
    runDevice([&] {
        auto renewed = std::make_unique<CDevice>();
        // The new object has to be attached to the process before Init; its start calls makeSender
        // again, so madeSender now points at the new object's sender.
        renewed->Attach(ose::current_process());
        renewed->Init();
        ASSERT_EQ(renewed->TraceSender(), madeSender);
        // Taken just before the reset, since the counter is shared by all the tests in this
        // program and need not be 0 here.
        const int deletedBefore = NotedTraceSender::sendersDeleted;
        renewed.reset();
        EXPECT_EQ(NotedTraceSender::sendersDeleted, deletedBefore + 1);
        // The renewed object is gone, so the surviving device is made the current one again before
        // the rest of the run needs it.
        SetCurrentDevice(&device);
    });
}

TEST_F(ReceiverObjectTest, TheStoresStartupCompleteEventInitialisesTheCurrentObjectAndTellsTheApplication) {
    runDevice(
        [&] {
            EXPECT_FALSE(device.IsInitialised());
            // A static function, so it has no object of its own and works on the current device;
            // that device being initialised afterwards shows which one it found.
            EXPECT_EQ(CDevice::OnStartupComplete(-4, nullptr), 0);
            EXPECT_TRUE(device.IsInitialised());
            // The limits are loaded by the same event: before the store has started this accessor
            // answers 0.
            EXPECT_EQ(device.GetMaxFrequency(), 3'000'000'000u);
            EXPECT_EQ(application.startupsCompleted, 1);
        },
        false);
}

}  // namespace
}  // namespace receiver::testing
