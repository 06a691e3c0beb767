// The antenna-factor tables from files the generator writes: lookups
// (interpolation, rounding, the step scaling, the curve chosen, tables
// with a gap) and the files that are dropped whole.

#include "application/antenna/antenna_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "links/file_store/file_store.h"
#include "tools/antenna_file.h"

namespace application {
namespace antenna_table_test {

// Turns short text descriptions into antenna files with tools::WriteAntennaFile, hands the bytes
// to CAntennaTable::LoadImage and checks what Lookup then answers. Frequencies are in Hz and
// factors in tenths of a decibel, so 150 means 15.0 dB, and kNoAntennaFactor stands for no answer.
// The answer also depends on the antenna and the curve selector set on the table. Tests that need
// a table without earlier contents build a second one on the same store.
constexpr std::uint32_t kMHz = 1'000'000;
// Must not be 0, because antenna 0 means that no antenna is connected and every lookup then fails.
constexpr std::int32_t kAntenna = 7;

class AntennaTableTest : public ::testing::Test {
protected:
    // A table with `description` loaded as antenna 7, in use with curve
    // selector `selector`.
    bool load(const std::string& description, std::int32_t selector = 0) {
        // The bytes are freed when load() returns, while the tests call Lookup after that.
        const std::vector<std::uint8_t> file = tools::WriteAntennaFile(description);
        table.SetAntenna(kAntenna);
        table.SetCorrection(selector);
        return table.LoadImage(file.data(), static_cast<std::int64_t>(file.size()), kAntenna);
    }

    // Declared before the table, because members are initialised in declaration order and the
    // table's initialiser uses the store.
    links::CFileStore store;
    CAntennaTable table{store};
};

// Two points, 10.0 dB at 100 MHz and 20.0 dB at 200 MHz, on the passive curve that load() selects
// by default.
const char* const kTwoPoints = "name \"ROD\" table curve passive start 100 MHz step 100 MHz factors 10.0 20.0 end";

TEST_F(AntennaTableTest, TheFactorIsInterpolatedBetweenThePointsAndNoneOutsideThem) {
    ASSERT_TRUE(load(kTwoPoints));
    // Halfway between the points: 10.0 + 0.5 x 10.0 = 15.0 dB.
    EXPECT_EQ(table.Lookup(150 * kMHz), 150);
    EXPECT_EQ(table.Lookup(200 * kMHz), 200);
    EXPECT_EQ(table.Lookup(100 * kMHz), 100);
    // Both end points belong to the table, so one hertz beyond either of them is the nearest
    // frequency without a factor.
    EXPECT_EQ(table.Lookup(200 * kMHz + 1), kNoAntennaFactor);
    EXPECT_EQ(table.Lookup(99'999'999), kNoAntennaFactor);
    // Taking the antenna away is enough to silence the table; the file is not loaded again.
    table.SetAntenna(0);
    EXPECT_EQ(table.Lookup(150 * kMHz), kNoAntennaFactor) << "antenna 0: no antenna";
}

TEST_F(AntennaTableTest, InterpolationRoundsHalfAwayFromZeroAndScalesLargeSteps) {
    struct Case {
        const char* table;
        std::uint32_t frequency;
        std::int32_t factor;
    };
    // In the first case 50 kHz of a 100 kHz step lies between 123 and 124, which gives 123.5 and
    // rounds to 124; the mirrored case gives -123.5 and must round to -124, not towards zero. In
    // the scaled case 150 of 300 kHz gives 3000 x 150 / 300 = 1500. In the last one half of the
    // 60000 rise is added to -30000, which gives 0.
    const Case cases[] = {
        {"start 100 MHz step 100 kHz factors 12.3 12.4", 100'050'000, 124},      // 12.35 dB
        {"start 100 MHz step 100 kHz factors -12.3 -12.4", 100'050'000, -124},   // -12.35 dB
        {"start 1 MHz step 1 kHz factors 0 1.0", 1'000'500, 5},
        // Above 100 kHz the step and the remainder count in kHz: the
        // 999 Hz are dropped (1510 unscaled).
        {"start 100 MHz step 300 kHz factors 0 300.0", 100'150'999, 1500},
        // The product 50000 x 60000 x 10 does not fit in 32 bits.
        {"start 100 MHz step 100 kHz factors -3000.0 3000.0", 100'050'000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // A new table for each case, so that points of an earlier case cannot answer.
        CAntennaTable fresh{store};
        fresh.SetAntenna(kAntenna);
        const std::vector<std::uint8_t> file =
            tools::WriteAntennaFile(std::string("name \"A\" table curve passive ") + c.table + " end");
        ASSERT_TRUE(fresh.LoadImage(file.data(), static_cast<std::int64_t>(file.size()), kAntenna));
        EXPECT_EQ(fresh.Lookup(c.frequency), c.factor);
    }
}

TEST_F(AntennaTableTest, TheSelectedCurveAnswersAndTheOtherWhenItHasNoTable) {
    ASSERT_TRUE(load("name \"A\" table curve active start 100 MHz step 100 MHz factors 1.0 2.0 end "
                     "table curve passive start 100 MHz step 100 MHz factors 5.0 6.0 end"));
    // Selector 0 asks for the passive curve, 5.0 dB here, and selector 1 for the active one, 1.0
    // dB. The change takes effect on the loaded file.
    EXPECT_EQ(table.Lookup(100 * kMHz), 50);
    table.SetCorrection(1);
    EXPECT_EQ(table.Lookup(100 * kMHz), 10);

    // The fixture's table already holds both curves, so the fallback needs a table of its own.
    CAntennaTable activeOnly{store};
    activeOnly.SetAntenna(kAntenna);
    const std::vector<std::uint8_t> file =
        tools::WriteAntennaFile("name \"A\" table curve active start 100 MHz step 100 MHz factors 1.0 2.0 end");
    ASSERT_TRUE(activeOnly.LoadImage(file.data(), static_cast<std::int64_t>(file.size()), kAntenna));
    EXPECT_EQ(activeOnly.Lookup(100 * kMHz), 10) << "passive selected, but only the active curve has a table";
}

TEST_F(AntennaTableTest, OfTwoTablesTheLastStartingBelowTheFrequencyAnswers) {
    ASSERT_TRUE(load("name \"A\" table start 10 MHz step 90 MHz factors 1.0 2.0 end "
                     "table start 200 MHz step 100 MHz factors 3.0 4.0 end"));
    // The first table covers 10 to 100 MHz and the second begins at 200 MHz, so 150 MHz falls in
    // the gap. The last value is not carried on.
    EXPECT_EQ(table.Lookup(150 * kMHz), kNoAntennaFactor) << "above the first table's end";
    EXPECT_EQ(table.Lookup(250 * kMHz), 35);
    EXPECT_EQ(table.Lookup(5 * kMHz), kNoAntennaFactor);
    // A table that starts exactly at the frequency counts too.
    EXPECT_EQ(table.Lookup(10 * kMHz), 10);
}

TEST_F(AntennaTableTest, AFileWithoutPointTablesIsTakenWithoutFactors) {
    // The result of the load tells this apart from a dropped file, because Lookup gives the same
    // answer for both.
    EXPECT_TRUE(load("name \"EMPTY\""));
    EXPECT_EQ(table.Lookup(100 * kMHz), kNoAntennaFactor);
}

// A sound first table does not survive a broken second one: the file is
// dropped whole.
TEST_F(AntennaTableTest, AFileThatBreaksARuleIsDroppedWhole) {
    // The sound table is on the active curve, and a lookup at 100 MHz would give 10 if it were
    // kept.
    const std::string sound = "name \"A\" table curve active start 100 MHz step 100 MHz factors 1.0 2.0 end ";
    std::string manyPoints = "table start 1 MHz step 1 kHz factors";
    for (int i = 0; i < 30001; ++i) manyPoints += " 1";
    // Each entry is appended to the sound table and breaks one rule. In the range case the second
    // point would lie at 5000 MHz, while 32 bits end just below 4295 MHz.
    const std::string cases[] = {
        "table start 1 MHz step 1 MHz factors 1 end",                                // count 1
        manyPoints + " end",                                                         // count 30001
        "table curve 2 start 1 MHz step 1 MHz factors 1 2 end",                      // curve 2
        "table start 1 MHz step 0 factors 1 2 end",                                  // step 0
        "table start 1 MHz step 1 MHz factors 1 2 checksum 0x1234 end",              // word sum
        "table start 1 MHz step 1 MHz factors 1 2 3 count 3 length 24 end",          // values past the record
        "table start 4000 MHz step 1000 MHz factors 1 2 end",                        // end past 2^32 - 1 Hz
        "table start 1 MHz step 1 MHz factors 1 2 end no-end-mark",                  // reaches the file's end
    };
    for (const std::string& broken : cases) {
        // Shortened because the case with 30001 points is about 60,000 characters long.
        SCOPED_TRACE(broken.substr(0, 60));
        CAntennaTable fresh{store};
        fresh.SetAntenna(kAntenna);
        // Selects the curve of the sound table, so that a leftover of it would show in the lookup
        // below.
        fresh.SetCorrection(1);
        const std::vector<std::uint8_t> file = tools::WriteAntennaFile(sound + broken);
        EXPECT_FALSE(fresh.LoadImage(file.data(), static_cast<std::int64_t>(file.size()), kAntenna));
        EXPECT_TRUE(fresh.list(kAntenna, 0).empty());
        EXPECT_TRUE(fresh.list(kAntenna, 1).empty());
        EXPECT_EQ(fresh.Lookup(100 * kMHz), kNoAntennaFactor);
    }
}

TEST_F(AntennaTableTest, AnIdentityThatIsNotFirstOrDoesNotCheckDropsTheFile) {
    for (const char* identity : {"identity type 3", "identity checksum 0x1111"}) {
        SCOPED_TRACE(identity);
        // The point table after the identity is well formed and covers 100 MHz, so the refusal
        // comes from the identity alone.
        EXPECT_FALSE(load(std::string("name \"A\" ") + identity + " table start 100 MHz step 100 MHz factors 1 2 end"));
        EXPECT_EQ(table.Lookup(100 * kMHz), kNoAntennaFactor);
    }
    const std::uint8_t tooShort[] = {2, 0, 4, 0, 0xFA, 0xFF};
    EXPECT_FALSE(table.LoadImage(tooShort, sizeof tooShort, kAntenna)) << "an identity shorter than its name";
}

}  // namespace antenna_table_test
}  // namespace application
