/*
 * Builds the boot block and three program images as constant arrays while the program is compiled.
 * A plan function copies the needed columns of a ROM table into an ImagePlan, and buildImage
 * writes that plan through an ImageWriter: the identity record first, then the table, then zero
 * filler, then the end cell. The filler is sized so that each image has exactly its declared cell
 * and record counts. Because the results are constexpr, a throw on the way stops the compilation
 * instead of happening at run time.
 */
#include "data/modules/dsp_program_images.h"

#include <algorithm>

#include "data/modules/dsp_tables.h"
#include "platform/board/dsp/program_layout.h"

namespace romdata {
namespace {

namespace layout = board::dsp;

// Filler records of code and data start well clear of the words the
// program reads back.
constexpr std::uint32_t kFillerStart = 0x400;
// Sized for the panorama table: a count and 17 rows of three words make 52 cells, against 25 for
// an IF table of 12 two-word rows.
constexpr std::size_t kLongestTable = 1 + kSpanRows * layout::kPanoramaRowWords;

// The record counts are totals for the finished image, identity and table records included. Just
// the first tableWords cells of the table are written out.
struct ImagePlan {
    std::uint32_t kind;
    ProgramIssue issue;
    ImageRecordCounts records;
    std::array<std::uint32_t, kLongestTable> table;  // the row count, then the rows
    std::uint32_t tableWords;
};

template <std::size_t Cells>
class ImageWriter {
public:
    // Moves at_ on by three header cells plus count.
    constexpr void record(std::uint32_t space, std::uint32_t address, const std::uint32_t* words, std::uint32_t count) {
        cells_[at_++] = space;
        cells_[at_++] = count;
        cells_[at_++] = address;
        for (std::uint32_t i = 0; i < count; ++i) cells_[at_++] = words[i];
    }

    // Records of placeholder words in one space, one after the other from
    // the filler start, with the given word counts.
    constexpr void filler(std::uint32_t space, const std::uint32_t* counts, std::uint32_t records) {
        // As long as the longest record, so a count must not exceed that limit; buildImage checks
        // this before it calls.
        const std::array<std::uint32_t, layout::kMaximumRecordWords> zeros{};
        std::uint32_t address = kFillerStart;
        for (std::uint32_t r = 0; r < records; ++r) {
            record(space, address, zeros.data(), counts[r]);
            // Records follow without gaps: counts 10 and 9 start at 0x400 and 0x40A.
            address += counts[r];
        }
    }

    constexpr std::array<std::uint32_t, Cells> finish() {
        cells_[at_++] = 0;
        // Catches an image that ends short of its declared size.
        if (at_ != Cells) throw "the image does not fill its cells";
        return cells_;
    }

    std::size_t at_ = 0;

private:
    std::array<std::uint32_t, Cells> cells_{};
};

constexpr std::uint32_t kRecordHeader = 3;

template <std::size_t Cells>
constexpr std::array<std::uint32_t, Cells> buildImage(const ImagePlan& plan) {
    ImageWriter<Cells> image;
    const std::uint32_t identity[] = {plan.kind, plan.issue.version, plan.issue.date};
    image.record(layout::kSpaceX, layout::kKindAddress, identity, 3);
    std::uint32_t tableRecords = 0;
    // Splits a table longer than one record may be. If the limit were 10, 25 words would go out as
    // 10, 10 and 5, at offsets 0, 10 and 20.
    for (std::uint32_t at = 0; at < plan.tableWords; at += layout::kMaximumRecordWords, ++tableRecords) {
        const std::uint32_t count = std::min(layout::kMaximumRecordWords, plan.tableWords - at);
        image.record(layout::kSpaceY, layout::kTableAddress + at, plan.table.data() + at, count);
    }
    // The filler takes the rest of the cells, spread as evenly as it goes
    // over the rest of the records.
    const std::uint32_t records[3] = {plan.records.program, plan.records.dataX - 1, plan.records.dataY - tableRecords};
    const std::uint32_t fillerRecords = records[0] + records[1] + records[2];
    // The extra one is the end cell that finish writes.
    const std::uint32_t usedCells = static_cast<std::uint32_t>(image.at_) + 1;
    // For program A with its 25-word table in one record, 35 cells are used and 710 filler records
    // remain: 9176 - 35 - 2130 = 7011 words, so base is 9 and extra is 621.
    const std::uint32_t fillerWords = static_cast<std::uint32_t>(Cells) - usedCells - kRecordHeader * fillerRecords;
    const std::uint32_t base = fillerWords / fillerRecords;
    std::uint32_t extra = fillerWords % fillerRecords;
    if (base == 0 || base + (extra > 0 ? 1 : 0) > layout::kMaximumRecordWords) throw "the filler does not fit";
    const std::uint32_t spaces[3] = {layout::kSpaceProgram, layout::kSpaceX, layout::kSpaceY};
    // Holds the counts of one space at a time; the largest planned is 644.
    std::array<std::uint32_t, 1024> spread{};
    for (int s = 0; s < 3; ++s) {
        for (std::uint32_t r = 0; r < records[s]; ++r) {
            // The first extra records get one word more, counted on across the spaces. In the
            // example 621 records get 10 words and 89 get 9.
            spread[r] = base + (extra > 0 ? 1 : 0);
            if (extra > 0) --extra;
        }
        image.filler(spaces[s], spread.data(), records[s]);
    }
    return image.finish();
}

constexpr ImagePlan ifPlan(std::uint32_t kind, ProgramIssue issue, ImageRecordCounts records,
                           const IfFilterTable& filters) {
    ImagePlan plan{kind, issue, records, {}, 1 + kIfFilterRows * layout::kIfRowWords};
    plan.table[0] = kIfFilterRows;
    // Leaves out the table's end row, since the count in cell 0 gives the length. Row 0 fills
    // cells 1 and 2, row 11 cells 23 and 24.
    for (std::size_t row = 0; row < kIfFilterRows; ++row) {
        plan.table[1 + 2 * row] = filters[row].code;
        plan.table[2 + 2 * row] = filters[row].bandwidth;
    }
    return plan;
}

constexpr ImagePlan panoramaPlan() {
    ImagePlan plan{layout::panoramaProgram, kPanoramaProgramIssue, kPanoramaProgramRecords, {},
                   1 + kSpanRows * layout::kPanoramaRowWords};
    plan.table[0] = kSpanRows;
    for (std::size_t row = 0; row < kSpanRows; ++row) {
        // Three cells per row: row 16 fills cells 49 to 51.
        plan.table[1 + 3 * row] = kPanoramaSpanTable[row].code;
        plan.table[2 + 3 * row] = kPanoramaSpanTable[row].span;
        plan.table[3 + 3 * row] = kPanoramaSpanTable[row].spectrumTime;
    }
    return plan;
}

constexpr std::array<std::uint32_t, kDspBootBlockCells> buildBootBlock() {
    // The cells after the first two stay 0.
    std::array<std::uint32_t, kDspBootBlockCells> cells{};
    cells[0] = layout::kBootWords;
    cells[1] = layout::kBootLoadAddress;
    return cells;
}

}  // namespace

constexpr std::array<std::uint32_t, kDspBootBlockCells> kDspBootBlock = buildBootBlock();
constexpr std::array<std::uint32_t, kIfProgramACells> kIfProgramA =
    buildImage<kIfProgramACells>(ifPlan(layout::ifProgramA, kIfProgramAIssue, kIfProgramARecords, kIfFilterTablesB[1]));
constexpr std::array<std::uint32_t, kIfProgramBCells> kIfProgramB =
    buildImage<kIfProgramBCells>(ifPlan(layout::ifProgramB, kIfProgramBIssue, kIfProgramBRecords, kIfFilterTablesC[1]));
constexpr std::array<std::uint32_t, kPanoramaProgramCells> kPanoramaProgram =
    buildImage<kPanoramaProgramCells>(panoramaPlan());

}  // namespace romdata
