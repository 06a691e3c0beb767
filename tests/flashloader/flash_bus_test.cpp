/*
 * Checks the bus layer of the flash driver without simulated chips. Geometries go through both the
 * setter and the constructor, and status polling is fed words from a script. A poll result of 0
 * means success; otherwise bit 16 plus the lane number is set for each failed lane, lane 0 being
 * the low byte of the word read. Counting the reads pins down when polling stops.
 */
#include "flashloader/flash_bus.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <vector>

#include "platform/board/bus/recording_register_space.h"

namespace {

using flashloader::FlashGeometry;

constexpr board::Address base = 0xF8000000;

struct GeometryCase {
    FlashGeometry asked;
    std::uint32_t result;
};

void PrintTo(const GeometryCase& geometry, std::ostream* out) {
    *out << "width " << geometry.asked.width << " lane step " << geometry.asked.lane_step << " shift "
         << geometry.asked.shift;
}

class GeometryValidation : public testing::TestWithParam<GeometryCase> {};

TEST_P(GeometryValidation, AnInvalidGeometryAnswers4AndLeavesTheDefault) {
    board::RecordingRegisterSpace space;
    flashloader::flash_bus bus(space);
    const GeometryCase& geometry = GetParam();
    EXPECT_EQ(flashloader::flash_bus_set_geometry(bus, geometry.asked), geometry.result);
    // A refused geometry must leave the default in force, not parts of the one asked for. The
    // constructor returns no result code, so it is judged by the geometry it ends up with.
    const FlashGeometry expected = geometry.result == 0 ? geometry.asked : FlashGeometry{};
    EXPECT_EQ(flashloader::flash_bus_get_geometry(bus), expected);
    EXPECT_EQ(flashloader::flash_bus(space, geometry.asked).geometry(), expected);
}

// The lane step must lie between 1 and the width, so width 4 with step 5 and width 2 with step 4
// are refused. Shift 32 is refused too: shifting a 32-bit value that far is undefined in C++.
INSTANTIATE_TEST_SUITE_P(
    Geometries, GeometryValidation,
    testing::Values(GeometryCase{{base, 4, 2, 2}, 0}, GeometryCase{{base, 4, 1, 2}, 0},
                    GeometryCase{{base, 1, 1, 0}, 0}, GeometryCase{{base, 4, 5, 2}, 4},
                    GeometryCase{{base, 5, 1, 2}, 4}, GeometryCase{{base, 2, 4, 2}, 4},
                    GeometryCase{{base, 4, 0, 2}, 4}, GeometryCase{{base, 4, 2, 32}, 4}));

TEST(FlashBus, DefaultGeometryIsBase0Width1LaneStep1Shift0) {
    board::RecordingRegisterSpace space;
    EXPECT_EQ(flashloader::flash_bus(space).geometry(), (FlashGeometry{0, 1, 1, 0}));
}

// Answers a scripted word for each read.
class ScriptedReads : public board::RegisterSpace {
public:
    explicit ScriptedReads(std::vector<std::uint32_t> words) : words_(words.begin(), words.end()) {}

    std::uint32_t read32(board::Address) override {
        ++reads;
        // Ends a poll that asks for more words than the case supplies; otherwise a wrong busy test
        // could loop forever.
        if (words_.empty()) {
            throw std::logic_error("polled past the script");
        }
        const std::uint32_t word = words_.front();
        words_.pop_front();
        return word;
    }
    std::uint8_t read8(board::Address) override { return 0; }
    std::uint16_t read16(board::Address) override { return 0; }
    void write8(board::Address, std::uint8_t) override {}
    void write16(board::Address, std::uint16_t) override {}
    void write32(board::Address, std::uint32_t) override {}

    int reads = 0;

private:
    std::deque<std::uint32_t> words_;
};

struct PollCase {
    const char* name;
    std::uint32_t lane_step;
    std::uint32_t expected;
    std::vector<std::uint32_t> reads;
    std::uint32_t failures;
    int reads_used;
};

void PrintTo(const PollCase& poll, std::ostream* out) { *out << poll.name; }

class DataPolling : public testing::TestWithParam<PollCase> {};

TEST_P(DataPolling, EndsWhenNoPolledLaneIsBusyAndReportsTheFailedLanes) {
    const PollCase& poll = GetParam();
    ScriptedReads space(poll.reads);
    flashloader::flash_bus bus(space, {base, 4, poll.lane_step, 2});
    EXPECT_EQ(flashloader::flash_poll_status(bus, base, poll.expected), poll.failures);
    EXPECT_EQ(space.reads, poll.reads_used);
}

// A lane has finished when its bit 7 equals that of the expected word. Bit 5 alone is no failure:
// bit 7 of the next read decides. In Lane2FailsWhileLane0StillWorks lane 2 reads 0x20, then 0x00
// where 0x80 is expected, so it has failed; polling goes on until lane 0 reads 0x80 on the third
// read, and the result is 0x00040000.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataPolling,
    testing::Values(
        PollCase{"FinishedAtOnce", 2, 0x80808080, {0x00800080}, 0, 1},
        PollCase{"BusyThenFinished", 2, 0xFFFFFFFF, {0x00000000, 0x00400040, 0x00800080}, 0, 3},
        PollCase{"Dq5WithDq7StillWrongFailsLane0", 2, 0xFFFFFFFF, {0x00800020, 0x00800020}, 0x00010000, 2},
        PollCase{"Dq5ButFinishedOnTheNextRead", 2, 0xFFFFFFFF, {0x00800020, 0x00800080}, 0, 2},
        PollCase{"Lane2FailsWhileLane0StillWorks", 2, 0x00800080,
                 {0x00200000, 0x00000000, 0x00000080}, 0x00040000, 3},
        PollCase{"BothLanesFail", 2, 0x00800080, {0x00200020, 0x00200020}, 0x00050000, 2},
        PollCase{"LanesBetweenTheStepAreNotPolled", 2, 0x80808080, {0x00800080}, 0, 1},
        PollCase{"LaneStep1PollsAllFourLanes", 1, 0x80808080, {0x80808000, 0x80808080}, 0, 2},
        PollCase{"LaneStep1Lane3Fails", 1, 0xFFFFFFFF, {0x20808080, 0x00808080}, 0x00080000, 2}),
    [](const testing::TestParamInfo<PollCase>& param_info) { return param_info.param.name; });

}  // namespace
