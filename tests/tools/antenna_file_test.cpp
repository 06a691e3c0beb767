// Antenna-factor files from their descriptions: the bytes the loader
// reads, and the broken files its tests need.

#include "tools/antenna_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/byteorder/byte_order.h"
#include "tests/support/child_program.h"
#include "tests/support/temporary_folder.h"

namespace tools {
namespace antenna_file_test {

using Bytes = std::vector<std::uint8_t>;

// The identity record is 44 bytes long, so this offset holds whatever the description says.
// Offsets inside a table are written as kTable plus a distance: 2 for the length, 4 for the
// checksum, 8 for the curve, 12 and 16 for start and step, 20 for the count, 22 for the first
// factor.
constexpr std::size_t kTable = 44;  // the first point table follows the identity

// A record's checksum word is chosen so that its 16-bit words, the checksum included, add up to
// zero. The range must lie inside the file. The zero pushed on the end lies past the length handed
// to the sum, so it never counts as part of the record.
bool sumsToZero(const Bytes& file, std::size_t start, std::size_t length) {
    Bytes record(file.begin() + static_cast<std::ptrdiff_t>(start), file.begin() + static_cast<std::ptrdiff_t>(start + length));
    record.push_back(0);
    return byteorder::sum_le16_words(record.data(), length) == 0;
}

// Mixes units and number forms on purpose: MHz, kHz and Hz, a negative factor and one without a
// decimal point. Two tests share it, so a change here moves the sizes and values expected below.
const char* const kTwoTables = R"(
    name "ROOF DIPOLE"
    table curve passive start 100 MHz step 100 MHz factors 10.0 20.0 end
    table curve active start 1500 kHz step 250 Hz factors -12.3 0.4 7 end
)";

TEST(AntennaFileTest, WritesTheIdentityThePointTablesAndTheEndMark) {
    const Bytes file = WriteAntennaFile(kTwoTables);
    // Identity, table of two factors (22 + 2 * 2), table of three (22 + 2 * 3) and end mark make
    // 102 bytes. It is an ASSERT because the loads below index the file without checking.
    ASSERT_EQ(file.size(), 44u + 26 + 28 + 4);
    EXPECT_EQ(byteorder::load_le16(&file[0]), 2u);
    EXPECT_EQ(byteorder::load_le16(&file[2]), 44u);
    EXPECT_EQ(byteorder::load_le32(&file[8]), file.size()) << "the chain ends with the file";
    EXPECT_EQ(std::string(file.begin() + 30, file.begin() + 41), "ROOF DIPOLE");
    EXPECT_TRUE(sumsToZero(file, 0, 44));
    // Expected values are in stored units: frequencies in Hz, so 1500 kHz is 1500000, and factors
    // in tenths, so -12.3 is -123 and 7 is 70.
    const struct {
        std::size_t at;
        std::uint16_t length, curve;
        std::uint32_t start, step;
        std::vector<std::int16_t> factors;
    } tables[] = {{kTable, 26, 0, 100'000'000, 100'000'000, {100, 200}},
                  {kTable + 26, 28, 1, 1'500'000, 250, {-123, 4, 70}}};
    for (const auto& table : tables) {
        EXPECT_EQ(byteorder::load_le16(&file[table.at]), kPointTableType);
        EXPECT_EQ(byteorder::load_le16(&file[table.at + 2]), table.length);
        EXPECT_TRUE(sumsToZero(file, table.at, table.length));
        EXPECT_EQ(byteorder::load_le16(&file[table.at + 8]), table.curve);
        EXPECT_EQ(byteorder::load_le32(&file[table.at + 12]), table.start);
        EXPECT_EQ(byteorder::load_le32(&file[table.at + 16]), table.step);
        ASSERT_EQ(byteorder::load_le16(&file[table.at + 20]), table.factors.size());
        for (std::size_t i = 0; i < table.factors.size(); ++i) {
            // The cast brings back the sign: -123 is stored as 0xFF85, which reads as 65413
            // unsigned.
            EXPECT_EQ(static_cast<std::int16_t>(byteorder::load_le16(&file[table.at + 22 + 2 * i])), table.factors[i]);
        }
    }
    EXPECT_EQ(Bytes(file.end() - 4, file.end()), (Bytes{0xFF, 0xFF, 0x00, 0x00}));
}

// Each override breaks one thing of an otherwise sound file; the record's
// checksum still holds unless it is the thing broken.
TEST(AntennaFileTest, MakesBrokenFilesOnPurpose) {
    // The table is left open, so a case can add its overrides before its own end. With two factors
    // the file is 44 + 26 + 4 = 74 bytes, or 70 without the end mark.
    const std::string sound = "name \"X\" table start 1 MHz step 1 MHz factors 1 2 ";
    const struct {
        std::string description;
        std::size_t size;
        std::size_t field;  // where the override shows
        std::uint16_t value;
        bool tableSums;
    } cases[] = {
        {sound + "count 30001 end", 74, kTable + 20, 30001, true},
        {sound + "count 1 length 30 end", 74, kTable + 2, 30, true},
        {sound + "checksum 0x1234 end", 74, kTable + 4, 0x1234, false},
        {"name \"X\" table curve 2 start 1 MHz step 1 MHz factors 1 2 end", 74, kTable + 8, 2, true},
        {"name \"X\" table start 1 MHz step 0 factors 1 2 end", 74, kTable + 16, 0, true},
        {sound + "end no-end-mark", 70, kTable + 2, 22 + 4, true},
        {"identity type 3 checksum 0 " + sound + "end", 74, 4, 0, true},
    };
    for (const auto& c : cases) {
        const Bytes file = WriteAntennaFile(c.description);
        ASSERT_EQ(file.size(), c.size) << c.description;
        EXPECT_EQ(byteorder::load_le16(&file[c.field]), c.value) << c.description;
        // Sums the 26 bytes really written, not the length the record claims. In the length 30
        // case the claimed range would run over the end mark as well.
        EXPECT_EQ(sumsToZero(file, kTable, 26), c.tableSums) << c.description;
    }
}

// The second name has 17 characters, so the 13 in its message is not its own length.
TEST(AntennaFileTest, AMistakeNamesItsLine) {
    const struct {
        const char* description;
        const char* says;
    } cases[] = {
        {"name \"X\"\ntable factors 1.25 end", "line 2"},
        {"name \"FAR TOO LONG NAME\"", "13 characters"},
        {"table start 5 THz end", "unknown table word THz"},
        {"table factors 1 2", "a table ends with end"},
        {"antenna", "unknown statement antenna"},
    };
    for (const auto& c : cases) {
        try {
            WriteAntennaFile(c.description);
            // Reached only when the mistake was accepted and nothing was thrown.
            ADD_FAILURE() << c.description;
        } catch (const std::exception& failure) {
            EXPECT_NE(std::string(failure.what()).find(c.says), std::string::npos) << failure.what();
        }
    }
}

// antfile show prints a description that antfile write turns back into
// the same file.
TEST(AntennaFileTest, TheProgramShowsAFileAsADescriptionItWritesBack) {
    const test_support::TemporaryFolder folder("antenna_file_test");
    std::ofstream(folder / "ant.txt") << kTwoTables;
    // Runs antfile to its end, expects success and returns what it printed, so the files of one
    // step are complete before the next step reads them.
    const auto run = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), ANTFILE_PROGRAM);
        test_support::ChildProgram::Start start;
        start.arguments = arguments;
        start.errors = folder / "errors.txt";
        test_support::ChildProgram program(start);
        EXPECT_EQ(program.wait(), test_support::exited(0)) << test_support::readText(folder / "errors.txt");
        return program.printed();
    };
    run({"write", (folder / "ant.txt").string(), (folder / "ant.bin").string()});
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next run opens it.
    std::ofstream(folder / "shown.txt") << run({"show", (folder / "ant.bin").string()});
    run({"write", (folder / "shown.txt").string(), (folder / "again.bin").string()});
    // Compares the two binary files, not the descriptions, since the shown text may be worded
    // differently from the one written by hand.
    EXPECT_EQ(test_support::readText(folder / "again.bin"), test_support::readText(folder / "ant.bin"));
}

}  // namespace antenna_file_test
}  // namespace tools
