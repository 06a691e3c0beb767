// The signal processors' program images and tables: every image is a
// well-formed record sequence with the record counts and cell counts the
// firmware carries, and the words its program reads back (kind, version,
// date, filter or span table) agree with the drivers' tables.

#include <gtest/gtest.h>

#include <map>
#include <span>

#include "data/modules/dsp_program_images.h"
#include "data/modules/dsp_tables.h"
#include "platform/board/dsp/program_layout.h"

namespace romdata {
namespace {

namespace layout = board::dsp;

// Unpacks the signal processors' program images and compares what they contain with the drivers'
// tables. decode turns an image into record counts and a map of its data words, and the expect
// helpers look up the counts, the identity words and the filter rows in that result. The tests
// pair each image with its tables; the last one checks the tables among themselves, without an
// image.
struct DecodedImage {
    std::uint32_t records[5] = {};  // per memory space
    std::map<std::uint32_t, std::uint32_t> data[3];  // X and Y by address
    bool wellFormed = true;
};

// An image is a run of records, each a space, a word count, an address and then the words, closed
// by a single 0. At a bad record decoding stops, and the result keeps the records read before it.
DecodedImage decode(std::span<const std::uint32_t> cells) {
    DecodedImage image;
    std::size_t at = 0;
    while (at < cells.size() && cells[at] != 0) {
        const std::uint32_t space = cells[at];
        const std::uint32_t count = cells[at + 1];
        const std::uint32_t address = cells[at + 2];
        // The last condition asks for at least one cell after the record's words, since the
        // closing 0 must still follow; it also keeps the copy below inside cells. The space is
        // checked before it is used as an index into records and data.
        if ((space != layout::kSpaceX && space != layout::kSpaceY && space != layout::kSpaceProgram) || count == 0 ||
            count > layout::kMaximumRecordWords || address + count > layout::kMemoryWords ||
            at + 3 + count >= cells.size()) {
            image.wellFormed = false;
            return image;
        }
        ++image.records[space];
        for (std::uint32_t i = 0; i < count; ++i) {
            // Program words are counted as records but not kept. Where two records cover the same
            // address, the later word replaces the earlier one.
            if (space != layout::kSpaceProgram) image.data[space][address + i] = cells[at + 3 + i];
        }
        at += 3 + count;
    }
    // The 0 must be the very last cell. With one record of 2 words, at ends at 5 and the image
    // must have 6 cells; cells after the 0, or no 0, make it malformed.
    image.wellFormed = at + 1 == cells.size() && cells[at] == 0;
    return image;
}

// The three words are read from X memory. A word the image does not load makes at() throw, which
// fails the test instead of comparing with a default of 0.
void expectIdentity(const DecodedImage& image, std::uint32_t kind, ProgramIssue issue) {
    EXPECT_EQ(image.data[layout::kSpaceX].at(layout::kKindAddress), kind);
    EXPECT_EQ(image.data[layout::kSpaceX].at(layout::kVersionAddress), issue.version);
    EXPECT_EQ(image.data[layout::kSpaceX].at(layout::kDateAddress), issue.date);
}

void expectRecords(const DecodedImage& image, ImageRecordCounts counts) {
    EXPECT_TRUE(image.wellFormed);
    EXPECT_EQ(image.records[layout::kSpaceProgram], counts.program);
    EXPECT_EQ(image.records[layout::kSpaceX], counts.dataX);
    EXPECT_EQ(image.records[layout::kSpaceY], counts.dataY);
}

// The table in Y memory is a row count followed by two words a row, so row 3 lies at offsets 7 and
// 8. The assertion on the count ends only this helper, not the calling test.
void expectFilterTable(const DecodedImage& image, const IfFilterTable& filters) {
    const auto& y = image.data[layout::kSpaceY];
    ASSERT_EQ(y.at(layout::kTableAddress), kIfFilterRows);
    for (std::uint32_t row = 0; row < kIfFilterRows; ++row) {
        EXPECT_EQ(y.at(layout::kTableAddress + 1 + 2 * row), filters[row].code) << row;
        EXPECT_EQ(y.at(layout::kTableAddress + 2 + 2 * row), filters[row].bandwidth) << row;
    }
}

TEST(DspImagesTest, TheBootstrapBlockIsItsCountAddressAndWords) {
    // The 208 cells are the two leading ones, count and address, and the 206 words that the first
    // cell announces.
    EXPECT_EQ(kDspBootBlock.size(), 208u);
    EXPECT_EQ(kDspBootBlock[0], 206u);
    EXPECT_EQ(kDspBootBlock[1], 0xF00u);
}

TEST(DspImagesTest, TheIfProgramsCarryTheirVariantsFilterTables) {
    const DecodedImage a = decode(kIfProgramA);
    expectRecords(a, kIfProgramARecords);
    expectIdentity(a, layout::ifProgramA, kIfProgramAIssue);
    // Table 1 can stand for its whole set here, because the last test shows that the tables of a
    // set share their codes and bandwidths.
    expectFilterTable(a, kIfFilterTablesB[1]);
    const DecodedImage b = decode(kIfProgramB);
    expectRecords(b, kIfProgramBRecords);
    expectIdentity(b, layout::ifProgramB, kIfProgramBIssue);
    expectFilterTable(b, kIfFilterTablesC[1]);
}

TEST(DspImagesTest, ThePanoramaProgramCarriesTheSpanTable) {
    const DecodedImage image = decode(kPanoramaProgram);
    expectRecords(image, kPanoramaProgramRecords);
    expectIdentity(image, layout::panoramaProgram, kPanoramaProgramIssue);
    const auto& y = image.data[layout::kSpaceY];
    ASSERT_EQ(y.at(layout::kTableAddress), kSpanRows);
    for (std::uint32_t row = 0; row < kSpanRows; ++row) {
        // Three words a row after the count: row 2 lies at offsets 7, 8 and 9.
        EXPECT_EQ(y.at(layout::kTableAddress + 1 + 3 * row), kPanoramaSpanTable[row].code) << row;
        EXPECT_EQ(y.at(layout::kTableAddress + 2 + 3 * row), kPanoramaSpanTable[row].span) << row;
        EXPECT_EQ(y.at(layout::kTableAddress + 3 + 3 * row), kPanoramaSpanTable[row].spectrumTime) << row;
    }
}

// Table 1 of each set is the reference for codes and bandwidths. Divisors and trace words may
// differ from table to table, so only a few of them are pinned, by value, below the loops.
TEST(DspImagesTest, FilterTablesDifferOnlyInDivisorsAndTraceWordsAndEndWithTheEndRow) {
    for (const auto* tables : {&kIfFilterTablesB, &kIfFilterTablesC, &kIfFilterTablesCLow}) {
        for (const IfFilterTable& table : *tables) {
            for (std::uint32_t row = 0; row < kIfFilterRows; ++row) {
                EXPECT_EQ(table[row].index, row);
                EXPECT_EQ(table[row].code, (*tables)[1][row].code);
                EXPECT_EQ(table[row].bandwidth, (*tables)[1][row].bandwidth);
                EXPECT_GT(table[row].divisor, 0u);
            }
            // The end row comes after the kIfFilterRows ordinary ones, so a table needs one
            // element more than that count.
            const IfFilterRow& end = table[kIfFilterRows];
            EXPECT_EQ(end.index, 11u);
            EXPECT_EQ(end.code, 0x800001u);
            EXPECT_EQ(end.bandwidth, 0u);
        }
    }
    EXPECT_EQ(kIfFilterTablesB[0][11].divisor, 300u);
    EXPECT_EQ(kIfFilterTablesC[2][10].divisor, 3u);
    EXPECT_EQ(kIfFilterTablesC[0][9].traceWord, 100u);
    EXPECT_EQ(kIfFilterTablesCLow[1][8].traceWord, 34u);
    EXPECT_EQ(kIfFilterTablesB[1][5].traceWord, 0u);
    // The span table's end row is marked by the index -1, unlike the filter tables, whose end row
    // has the index 11.
    EXPECT_EQ(kPanoramaSpanTable[kSpanRows].index, -1);
    for (std::size_t row = 0; row < kSpanRows; ++row) EXPECT_EQ(kPanoramaSpanTable[row].index, static_cast<std::int32_t>(row));
}

}  // namespace
}  // namespace romdata
