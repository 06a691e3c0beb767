// The limit table: every parameter's kind, size and count as the store has
// them, the limits of the table and of the bandwidth tables, the range
// check against edge values of each kind, the limit accessors, and the
// start-up state loaded with it.

#include <gtest/gtest.h>

#include <map>

#include "data/receiver/receiver_limit_table.h"
#include "tests/receiver/device/device_fixture.h"

namespace receiver::testing {
namespace {

class LimitTableTest : public DeviceTest {};

TEST_F(LimitTableTest, EveryParameterHasItsKindSizeCountAndLimits) {
    runDevice([&] {
        // Counts the rows of each kind, keyed by the kind's number, so that a parameter moved to
        // another kind shows even where its own row agrees with the device.
        std::map<std::int32_t, int> kinds;
        for (const LimitRow& row : romdata::kReceiverLimitTable) {
            const std::int16_t p = row.parameter;
            EXPECT_EQ(device.GetKind(p), static_cast<std::int32_t>(row.kind)) << p;
            EXPECT_EQ(device.GetElementSize(p), row.elementSize) << p;
            EXPECT_EQ(device.GetElementCount(p), row.elementCount) << p;
            ++kinds[device.GetKind(p)];
            // Texts have no limits, and valueTypeRange rows take theirs from the value's type and
            // not from lower and upper, so neither can be compared with the row. Some of the
            // latter are checked one by one below.
            if (row.kind == LimitKind::text || row.rule == LimitRule::valueTypeRange) continue;
            EXPECT_EQ(device.GetLimit(p, 0), row.lower) << p;
            EXPECT_EQ(device.GetLimit(p, 1), row.upper) << p;
        }
        EXPECT_EQ(kinds, (std::map<std::int32_t, int>{{0, 152}, {1, 14}, {2, 13}, {3, 14}}));
        // The full range of a signed 16-bit value starts here; the trace tags below start at the
        // lowest signed 32-bit value.
        EXPECT_EQ(device.GetLimit(PAR_AFC, 0), -32768);
        EXPECT_EQ(device.GetLimit(PAR_FSCAN_STEP, 1), 10'000'000);
        EXPECT_EQ(device.GetLimit(PAR_UDP_TRACE_TAGS, 0), -2147483648LL);
        // This limit does not fit a signed 32-bit number, so GetLimit has to answer in a wider
        // type.
        EXPECT_EQ(device.GetLimit(PAR_SUPPRESS_START, 1), 3'000'000'000LL);
    });
}

// The expected answer is 0 for a pass, -1 for a value below the lower limit, 1 for one above the
// upper limit and -2 for an index outside the parameter.
struct RangeCheckCase {
    ReceiverParameter parameter;
    std::int64_t value;  // in the parameter's kind
    std::int16_t element;
    std::int32_t answer;
};

TEST_F(LimitTableTest, TheRangeCheckReadsTheValueInItsKindAndChecksTheIndexAfterIt) {
    // The same bits mean different things by kind: 0xFFFFFFFF as a frequency is unsigned and too
    // high, while 0xFFFF as a volume is -1 and too low. Memory state 4 at index 1000 answers 1,
    // not -2, because the value is judged before the index.
    const std::vector<RangeCheckCase> cases{
        {PAR_FREQUENCY, 10'000, 0, 0},
        {PAR_FREQUENCY, 3'000'000'000, 0, 0},
        {PAR_FREQUENCY, 9'999, 0, -1},
        {PAR_FREQUENCY, 3'000'000'001, 0, 1},
        {PAR_FREQUENCY, 0xFFFFFFFF, 0, 1},
        {PAR_MGC_LEVEL, -30, 0, 0},
        {PAR_MGC_LEVEL, 110, 0, 0},
        {PAR_MGC_LEVEL, -31, 0, -1},
        {PAR_MGC_LEVEL, 111, 0, 1},
        {PAR_AUDIO_VOLUME, 0xFFFF, 0, -1},
        {PAR_FM_DEVIATION, -300'000, 0, 0},
        {PAR_FM_DEVIATION, -300'001, 0, -1},
        {PAR_IFPAN_MEASURE_TIME, 499, 0, -1},
        {PAR_IFPAN_MEASURE_TIME, 500, 0, 0},
        {PAR_IFPAN_MEASURE_TIME, 32767, 0, 0},
        {PAR_FREQUENCY_OFFSET, -75'000, 0, 0},
        {PAR_FREQUENCY_OFFSET, 75'001, 0, 1},
        {PAR_BANDWIDTH_INDEX, 11, 0, 0},
        {PAR_BANDWIDTH_INDEX, 12, 0, 1},
        {PAR_SPAN, 150, 0, 0},
        {PAR_SPAN, 1'000'001, 0, 1},
        {PAR_MESSAGE_ACKNOWLEDGE, 1, 0, 1},
        {PAR_EQUIPMENT_FLAGS, 4, 9, 0},
        {PAR_MEMORY_STATE, 3, 999, 0},
        {PAR_MEMORY_STATE, 3, 1000, -2},
        {PAR_MEMORY_STATE, 4, 1000, 1},
        {PAR_MEMORY_STATE, -1, 1000, -1},
        {PAR_MEMORY_STATE, 3, -1, -2},
        {PAR_AFC, -32768, 0, 0},
        {PAR_UDP_TRACE_TAGS, 0x80000000, 0, 0},
    };
    runDevice([&] {
        for (const RangeCheckCase& c : cases) {
            // Widened to 64 bits and then cut to the low 32 and low 16 bits, which keeps negative
            // values intact: -31 becomes 0xFFE1 in the half word.
            const auto bits = static_cast<std::uint64_t>(c.value);
            const std::uint32_t word = static_cast<std::uint32_t>(bits);
            const std::uint16_t half = static_cast<std::uint16_t>(bits);
            // CheckRange reads through an untyped pointer, so it must point at an object of the
            // parameter's own size. Passing the 32-bit word for a 2-byte parameter would read the
            // wrong half on a big-endian processor.
            const void* value = device.GetElementSize(c.parameter) == 2 ? static_cast<const void*>(&half) : &word;
            EXPECT_EQ(device.CheckRange(c.parameter, value, c.element), c.answer)
                << c.parameter << " " << c.value << " [" << c.element << "]";
        }
        const char label[35] = "ANY TEXT WITHOUT LIMITS";
        EXPECT_EQ(device.CheckRange(PAR_KEYBOARD_LOCK_LABEL, label, 0), 0);
        // Without a value only the index is checked: the suppressed ranges have elements 0 to 99,
        // so 100 is refused and 99 passes.
        EXPECT_EQ(device.CheckRange(PAR_SUPPRESS_START, nullptr, 100), -2);
        EXPECT_EQ(device.CheckRange(PAR_SUPPRESS_START, nullptr, 99), 0);
    });
}

TEST_F(LimitTableTest, AccessorsAnswerTheirLimitsInTheirWidth) {
    runDevice([&] {
        EXPECT_EQ(device.GetMinFrequency(), 10'000u);
        // The frequency accessors answer unsigned values, since 3'000'000'000 would turn negative
        // in a signed 32-bit number.
        EXPECT_EQ(device.GetMaxFrequency(), 3'000'000'000u);
        EXPECT_EQ(device.GetMaxBandwidth(), 150'000);
        EXPECT_EQ(device.GetMinLanPort(), 5000);
        EXPECT_EQ(device.GetMinMgcLevel(), -30);
        EXPECT_EQ(device.GetMaxSpan(), 1'000'000);
        EXPECT_EQ(device.GetMinDscanSpan(), 14'250u);
        EXPECT_EQ(device.GetMaxMeasureTime(), 900'000'000);
    });
}

TEST_F(LimitTableTest, BeforeTheStoreHasStartedOnlyZeroAtIndexZeroPasses) {
    runDevice(
        [&] {
            const std::int16_t zero = 0;
            const std::int16_t one = 1;
            EXPECT_EQ(device.CheckRange(PAR_MGC_LEVEL, &zero, 0), 0);
            // The limits are not loaded yet and read as 0, as the maximum frequency below shows,
            // so 1 already lies above the upper limit although it is a normal level later.
            EXPECT_EQ(device.CheckRange(PAR_MGC_LEVEL, &one, 0), 1);
            EXPECT_EQ(device.CheckRange(PAR_MEMORY_STATE, nullptr, 1), -2);
            // The false passed to runDevice keeps the store from being started, which is what
            // leaves the table in this state.
            EXPECT_EQ(device.GetMaxFrequency(), 0u);
        },
        false);
}

TEST_F(LimitTableTest, TheStartTakesTheMemoryScanFlagsAndTheSuppressedRangesFromTheStore) {
    runDevice(
        [&] {
            // Fills channels 5, 6 and 7. State 3 sets the scan flag and state 2 does not, hence
            // the flags 1, 0 and 1 below.
            ASSERT_EQ(change<std::int16_t>(PAR_MEMORY_STATE, 5, {3, 2, 3}), 0);
            ASSERT_EQ(change<std::uint32_t>(PAR_SUPPRESS_START, 0, {100'000'000, 0, 0, 250'000}), 0);
            // Read in pairs with the starts above: an ordinary range, an empty pair, a stop
            // without a start, and a pair in the wrong order. The empty pair is not counted, which
            // leaves three.
            ASSERT_EQ(change<std::uint32_t>(PAR_SUPPRESS_STOP, 0, {100'050'000, 0, 90'000, 200'000}), 0);
            // The flags and the suppress table are copied from the store here, so the values have
            // to be in the store before this call.
            device.Init();
            EXPECT_EQ(device.MemoryScanFlag(5), 1);
            EXPECT_EQ(device.MemoryScanFlag(6), 0);
            EXPECT_EQ(device.MemoryScanFlag(7), 1);
            EXPECT_EQ(device.SuppressTable().count, 3u);
            EXPECT_EQ(device.SuppressTable().entries[2].start, 90'000u) << "a stop alone is a single frequency";
            EXPECT_EQ(device.SuppressTable().entries[3].start, 200'000u) << "bounds put in order";
            // The count is written back to the store as well, so it agrees with the table in the
            // receiver object.
            EXPECT_EQ(stored<std::int16_t>(PAR_SUPPRESS_COUNT), 3);
        },
        false);
}

}  // namespace
}  // namespace receiver::testing
