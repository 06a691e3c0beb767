// The memory commands on the receiver object's memory list: storing and
// recalling an entry, and marking, clearing, exchanging and copying over
// the memory range, with -1 standing for the receiver itself.

#include <map>
#include <string>

#include "tests/application/app/receiver_app_fixture.h"

namespace application::testing {
namespace {

// Calls the application's store, recall and range commands directly and then reads the memory
// list, the receiver's frequency and the status records sent to a Requester. Entries are prepared
// through the receiver object with the application as the source, while the receiver is tuned as
// from the front panel so that the hardware follows. Commands take their operands from the memory
// range stored in the receiver object, so the range has to be set before the command is given.
constexpr receiver::StatusRecord kNoSuchEntry{22, 18, 0};
// Valid as an end of the memory range for exchange and copy; a direct recall of -1 is refused like
// any other index outside the list.
constexpr std::int16_t kReceiver = -1;

// An entry's frequency and state.
struct Entry {
    std::uint32_t frequency;
    // Two bits: 1 is the scan mark and 2 says the entry holds a frequency. So 0 is empty, 1 is
    // empty but marked, 2 is stored, and 3 is stored and marked.
    std::int16_t state;
    bool operator==(const Entry&) const = default;
};

// Lets GoogleTest print a failed comparison as frequency/state.
void PrintTo(const Entry& entry, std::ostream* out) { *out << entry.frequency << "/" << entry.state; }

void putEntry(CReceiverApp& app, receiver::CDevice& device, std::int16_t index, Entry entry) {
    device.SetMemoryFrequency(entry.frequency, index, &app);
    device.SetMemoryState(entry.state, index, &app);
}

Entry entryAt(const receiver::CDevice& device, std::int16_t index) {
    return {device.GetMemoryFrequency(index, nullptr), static_cast<std::int16_t>(device.GetMemoryState(index, nullptr))};
}

// Sets the receiver's frequency as the front panel does: the application
// tunes.
void tuneReceiver(receiver::CDevice& device, std::uint32_t frequency) { device.SetFrequency(frequency, &device); }

using MemoryCommandsTest = ReceiverAppTest;

TEST_F(MemoryCommandsTest, AStoredEntryIsRecalledAndAnEmptyOneIsReported) {
    inApplication([](CReceiverApp& app, receiver::CDevice& device) {
        Requester requester;
        tuneReceiver(device, 100'000'000);
        // An ordinary entry number here selects plain storing, which gives state 2; the -4 further
        // down selects the save mode that also marks.
        device.SetMemoryRangeTo(5, &app);
        app.SetMemoryStore(5, &requester);
        EXPECT_EQ(entryAt(device, 5), (Entry{100'000'000, 2}));
        // An empty entry with a mark: storing adds the 2 to the 1 already there.
        putEntry(app, device, 6, {1, 1});
        app.SetMemoryStore(6, &requester);
        EXPECT_EQ(entryAt(device, 6), (Entry{100'000'000, 3})) << "the scan mark survives";
        device.SetMemoryRangeTo(-4, &app);
        app.SetMemoryStore(8, &requester);
        EXPECT_EQ(entryAt(device, 8).state, 3) << "the save mode that also marks";

        // Tunes away first, so that the return to 100 MHz can come only from the recall.
        tuneReceiver(device, 200'000'000);
        app.SetMemoryRecall(5, &requester);
        EXPECT_EQ(device.GetFrequency(), 100'000'000u);
        // The recall must reach the hardware too, not just the value in the receiver object.
        EXPECT_EQ(app.hardware()->frequency(), 100'000'000u);
        EXPECT_TRUE(requester.reports.empty());

        // Entry 7 was not stored, so the receiver keeps its frequency and the requester gets the
        // report.
        app.SetMemoryRecall(7, &requester);
        EXPECT_EQ(requester.reports, std::vector<receiver::StatusRecord>{kMemoryEmpty});
        EXPECT_EQ(device.GetFrequency(), 100'000'000u);
    });
}

// An entry outside 0 to 999 does not exist: it is neither stored nor
// recalled as an empty one, and the requester hears why.
TEST_F(MemoryCommandsTest, AStoreOrRecallOutsideTheListIsRefused) {
    inApplication([](CReceiverApp& app, receiver::CDevice& device) {
        Requester requester;
        tuneReceiver(device, 100'000'000);
        // 1000 is the first index past the end of the list.
        app.SetMemoryStore(1000, &requester);
        app.SetMemoryStore(-2, &requester);
        app.SetMemoryRecall(1000, &requester);
        app.SetMemoryRecall(-1, &requester);
        // One report for each of the four calls, all with the same record.
        EXPECT_EQ(requester.reports, std::vector<receiver::StatusRecord>(4, kNoSuchEntry));
        EXPECT_EQ(device.GetFrequency(), 100'000'000u);
    });
}

// The entries in `after` are the ones compared, so an entry that must stay untouched has to be
// listed there as well. The last two members have defaults, so a case names them just when the
// receiver changes or a report is expected.
struct CommandCase {
    const char* name;
    std::map<std::int16_t, Entry> before;
    std::int16_t from;
    std::int16_t to;
    std::int16_t command;
    std::map<std::int16_t, Entry> after;
    std::uint32_t receiverAfter = 100'000'000;
    std::vector<receiver::StatusRecord> reports = {};
};

TEST_F(MemoryCommandsTest, CommandsOverTheMemoryRange) {
    const Entry empty{0, 0};
    // The commands are 0 unmark, 1 mark, 2 exchange, 3 clear the range, 4 clear all and 5 copy.
    // Clearing sets the frequency to 0 but keeps the mark, so state 3 becomes 1 and 2 becomes 0. A
    // reversed range does nothing, and clear all ignores the range. In an exchange with the
    // receiver the entry keeps its state and just the frequencies change places.
    const std::vector<CommandCase> cases{
        {"unmark", {{3, {1, 1}}, {4, {2, 3}}, {5, {3, 2}}}, 3, 5, 0, {{3, {1, 0}}, {4, {2, 2}}, {5, {3, 2}}}},
        {"mark", {{3, {1, 0}}, {4, {2, 2}}, {5, {3, 3}}, {6, {4, 0}}}, 3, 5, 1,
         {{3, {1, 1}}, {4, {2, 3}}, {5, {3, 3}}, {6, {4, 0}}}},
        {"mark with the range reversed", {{3, {1, 0}}}, 5, 3, 1, {{3, {1, 0}}}},
        {"unmark with the range reversed", {{3, {1, 1}}}, 5, 3, 0, {{3, {1, 1}}}},
        {"clear", {{2, {9, 2}}, {3, {1, 3}}, {4, {2, 2}}, {5, {3, 2}}}, 3, 4, 3,
         {{2, {9, 2}}, {3, {0, 1}}, {4, empty}, {5, {3, 2}}}},
        {"clear with the range reversed", {{3, {1, 2}}, {4, {2, 2}}}, 4, 3, 3, {{3, {1, 2}}, {4, {2, 2}}}},
        {"clear all", {{0, {1, 2}}, {500, {2, 3}}, {999, {3, 2}}}, 5, 5, 4,
         {{0, empty}, {500, {0, 1}}, {999, empty}}},
        {"exchange two entries", {{3, {150'000'000, 2}}, {4, {160'000'000, 3}}}, 3, 4, 2,
         {{3, {160'000'000, 3}}, {4, {150'000'000, 2}}}},
        {"exchange the receiver with an entry", {{4, {160'000'000, 3}}}, kReceiver, 4, 2,
         {{4, {100'000'000, 3}}}, 160'000'000},
        {"exchange an entry with the receiver", {{4, {160'000'000, 2}}}, 4, kReceiver, 2,
         {{4, {100'000'000, 2}}}, 160'000'000},
        {"exchange the receiver with an empty entry", {{4, {160'000'000, 1}}}, kReceiver, 4, 2,
         {{4, {160'000'000, 1}}}, 100'000'000, {kMemoryEmpty}},
        {"copy the receiver into an entry", {{4, {160'000'000, 1}}}, kReceiver, 4, 5, {{4, {100'000'000, 3}}}},
        {"copy an entry to the receiver", {{4, {160'000'000, 2}}}, 4, kReceiver, 5, {{4, {160'000'000, 2}}},
         160'000'000},
        {"copy an empty entry to the receiver", {{4, {160'000'000, 0}}}, 4, kReceiver, 5,
         {{4, {160'000'000, 0}}}, 100'000'000, {kMemoryEmpty}},
        {"copy an entry into another", {{3, {150'000'000, 3}}, {4, {160'000'000, 0}}}, 3, 4, 5,
         {{3, {150'000'000, 3}}, {4, {150'000'000, 3}}}},
        {"copy from a range end that is no entry", {{4, {160'000'000, 2}}}, -3, 4, 5, {{4, {160'000'000, 2}}}},
        {"an unknown command", {{4, {160'000'000, 2}}}, 4, 4, 6, {{4, {160'000'000, 2}}}},
    };
    inApplication([&](CReceiverApp& app, receiver::CDevice& device) {
        for (const CommandCase& c : cases) {
            SCOPED_TRACE(c.name);
            device.SetMemoryRangeFrom(0, &app);
            device.SetMemoryRangeTo(999, &app);
            // Empties the list between cases. Marks survive this, so each entry that is checked is
            // also written anew from `before`.
            app.SetMemoryCommand(4, nullptr);
            for (const auto& [index, entry] : c.before) putEntry(app, device, index, entry);
            // An earlier case may have left the receiver at 160 MHz, while the expected values
            // assume 100 MHz.
            tuneReceiver(device, 100'000'000);
            // A new requester for each case, so the reports compared below come from this command
            // alone.
            Requester requester;
            // Set after the clean-up, which used the full range, and just before the command that
            // reads both ends.
            device.SetMemoryRangeFrom(c.from, &app);
            device.SetMemoryRangeTo(c.to, &app);
            app.SetMemoryCommand(c.command, &requester);
            for (const auto& [index, entry] : c.after) EXPECT_EQ(entryAt(device, index), entry) << index;
            EXPECT_EQ(device.GetFrequency(), c.receiverAfter);
            EXPECT_EQ(requester.reports, c.reports);
        }
    });
}

}  // namespace
}  // namespace application::testing
