// Memory channels between the receiver and the memory list (states, the
// empty channel), and the memory scan over the marked channels: what it
// tunes, which squelch it judges with, and how it goes on.

#include <vector>

#include "application/scan/memory_scan.h"
#include "tests/application/scan/scan_fixture.h"

namespace application::scantesting {
namespace memory_scan_test {

// Stores memory channels through the receiver object and checks what a memory scan makes of them.
// storeChannel sets the receiver, captures it into a channel and writes that to an entry. The scan
// then tunes marked entries, each OnLevel moving it on when no dwell holds it. The sender's record
// of operations shows which settings were really sent again, and the fixture's log shows how
// levels were judged and cycles ended. Since storing changes the receiver, a test puts back the
// settings it depends on before it starts the scan.
constexpr std::int16_t kMarkedFilled = 3;
// The state adds 1 for marked and 2 for filled, so 3 is both, and emptying a marked entry takes 3
// to 1.
constexpr std::int16_t kFilled = 2;
constexpr std::int16_t kMarkedEmpty = 1;

class MemoryScanTest : public ScanTest {
protected:
    // Stores the receiver's settings with `frequency` and `demodulation`
    // as entry `entry` in `state`.
    void storeChannel(std::int16_t entry, std::uint32_t frequency, std::int16_t demodulation, std::int16_t state,
                      std::int16_t squelch = 0, std::int16_t threshold = 0) {
        // The receiver itself is changed here and keeps the values of the channel stored last.
        device.SetFrequency(frequency, &sender);
        device.SetDemodulation(demodulation, &sender);
        device.SetSquelchState(squelch, &sender);
        device.SetSquelchThreshold(threshold, &sender);
        CMemoryChannel channel(device, sender);
        channel.Capture();
        // Comes after Capture, which makes the channel a filled one, so that the state asked for
        // is the one stored.
        channel.SetState(state);
        channel.Store(entry);
    }

    // Take sender.heard.size() before the step of interest and pass it here to get only the
    // operations that step caused.
    std::vector<std::string> tunedSince(std::size_t from) const {
        std::vector<std::string> names;
        for (std::size_t i = from; i < sender.heard.size(); ++i) names.push_back(sender.heard[i].operation);
        return names;
    }
};

TEST_F(MemoryScanTest, StoringKeepsTheMarkAndAnEmptyChannelAppliesNothing) {
    runDevice([&] {
        storeChannel(4, 101'000'000, 0, kMarkedFilled);
        // Never captured or loaded, so it is empty, and storing it empties the entry.
        CMemoryChannel empty(device, sender);
        empty.Store(4);
        EXPECT_EQ(device.GetMemoryState(4, nullptr), kMarkedEmpty) << "3 becomes 1: emptied, still marked";
        CMemoryChannel filled(device, sender);
        filled.Capture();
        // The entry is marked but empty at this point. No state is set on the channel, so the mark
        // must come from the entry: 1 becomes 3.
        filled.Store(4);
        EXPECT_EQ(device.GetMemoryState(4, nullptr), kMarkedFilled);
        empty.Store(4);

        CMemoryChannel loaded(device, sender);
        loaded.Load(4);
        EXPECT_TRUE(loaded.empty());
        // Taken after Load, so the comparison below covers Apply alone: it must refuse without
        // sending or tuning anything.
        const std::size_t before = sender.heard.size();
        const std::uint32_t frequency = device.GetFrequency();
        EXPECT_EQ(loaded.Apply(), kMemoryEmpty) << "-221 Settings conflict, Memory empty";
        EXPECT_EQ(sender.heard.size(), before);
        EXPECT_EQ(device.GetFrequency(), frequency);
    });
}

// Only the marked channels are scanned, and of a channel only what
// differs from the receiver is tuned again (the frequency always).
TEST_F(MemoryScanTest, TheScanTunesTheMarkedChannelsAndOnlyWhatChanges) {
    runDevice([&] {
        storeChannel(3, 101'000'000, 0, kMarkedFilled);
        storeChannel(5, 102'000'000, 0, kMarkedFilled);
        storeChannel(6, 103'000'000, 0, kFilled);
        storeChannel(8, 104'000'000, 1, kMarkedFilled);
        // Storing entry 8 left demodulation 1 in the receiver. Without this line entry 3 would
        // differ as well, and its first step would send more than the frequency.
        device.SetDemodulation(0, &sender);
        std::uint8_t finite = 0;
        device.SetMscanDwell(0, &finite, &sender);
        device.SetMscanCount(1, nullptr, &sender);
        device.SetMscanRun(1, &sender);
        std::vector<std::int32_t> channels;
        std::vector<std::uint32_t> frequencies;
        // The hook refers to the two local vectors, so no measurement may start once this lambda
        // has returned. The scan is idle by then.
        view.onStart = [&] {
            channels.push_back(device.GetMemoryChannel());
            frequencies.push_back(device.GetFrequency());
        };
        CMemScan scan;
        attach(scan);
        const std::size_t before = sender.heard.size();
        scan.Start();
        EXPECT_EQ(tunedSince(before), (std::vector<std::string>{"SetFrequency"}));
        for (int i = 0; i < 10 && !scan.IsIdle(); ++i) {
            const std::size_t tuned = sender.heard.size();
            const std::size_t steps = channels.size();
            scan.OnLevel(0);
            // Looks only at the level that moved the scan to entry 8, the one channel whose
            // demodulation differs from the receiver's.
            if (channels.size() > steps && channels.back() == 8) {
                EXPECT_EQ(tunedSince(tuned), (std::vector<std::string>{"SetFrequency", "SetDemodulation"}));
            }
        }
        EXPECT_TRUE(scan.IsIdle());
        // Entry 6 is filled but not marked and is passed over.
        EXPECT_EQ(channels, (std::vector<std::int32_t>{3, 5, 8}));
        EXPECT_EQ(frequencies, (std::vector<std::uint32_t>{101'000'000, 102'000'000, 104'000'000}));
        EXPECT_EQ(log.count("cycle end"), 1);
    });
}

// With PAR_SQUELCH_CONTROL 1 each channel judges with its own squelch.
TEST_F(MemoryScanTest, WithChannelSquelchEachChannelJudgesWithItsOwnThreshold) {
    runDevice([&] {
        storeChannel(1, 101'000'000, 0, kMarkedFilled, 1, 60);
        storeChannel(2, 102'000'000, 0, kMarkedFilled, 1, 40);
        device.SetSquelchControl(1, &sender);
        // The receiver's own squelch is off, so a signal judged absent can only come from the
        // channel's squelch.
        device.SetSquelchState(0, &sender);
        std::uint8_t finite = 0;
        device.SetMscanDwell(0, &finite, &sender);
        device.SetMscanCount(1001, nullptr, &sender);
        device.SetMscanRun(1, &sender);
        CMemScan scan;
        attach(scan);
        scan.Start();
        // Levels are in tenths of a dB and thresholds in whole ones, so 500 is compared as 50:
        // below 60 on channel 1, above 40 on channel 2. The first level also moves the scan on to
        // channel 2.
        scan.OnLevel(500);
        scan.OnLevel(500);
        EXPECT_EQ(log.count("absent"), 1) << "50 dBuV is below channel 1's 60";
        EXPECT_EQ(log.count("present"), 1) << "and above channel 2's 40";
        scan.Stop();
    });
}

TEST_F(MemoryScanTest, ContinueGoesOnAfterThePresentChannelOrStartsAgain) {
    runDevice([&] {
        storeChannel(3, 101'000'000, 0, kMarkedFilled);
        storeChannel(5, 102'000'000, 0, kMarkedFilled);
        std::uint8_t finite = 0;
        device.SetMscanDwell(0, &finite, &sender);
        device.SetMscanRun(1, &sender);
        CMemScan scan;
        attach(scan);
        // Entry 4 holds no marked channel; it is only the place to search from, and the next
        // marked entry is 5. Continue works here without a Start before it.
        device.SetMemoryChannel(4, &sender);
        scan.Continue();
        EXPECT_EQ(device.GetMemoryChannel(), 5);
        scan.Stop();
        device.SetMemoryChannel(7, &sender);
        scan.Continue();
        EXPECT_EQ(device.GetMemoryChannel(), 3) << "nothing marked after 7: from the start";
        scan.Stop();
        // Entry 3 is itself marked, yet 5 is expected, so the search begins after the present
        // channel.
        device.SetMemoryChannel(3, &sender);
        scan.Continue();
        EXPECT_EQ(device.GetMemoryChannel(), 5);
        scan.Stop();
    });
}

TEST_F(MemoryScanTest, NoMarkedChannelIsNothingToScan) {
    runDevice([&] {
        storeChannel(3, 101'000'000, 0, kFilled);
        CMemScan scan;
        attach(scan);
        scan.Start();
        EXPECT_TRUE(scan.IsIdle());
        // The log holds stopped alone: with nothing to scan, no measurement is started and no
        // cycle end is reported.
        EXPECT_EQ(log.calls, (std::vector<std::string>{"stopped"}));
    });
}

}  // namespace memory_scan_test
}  // namespace application::scantesting
