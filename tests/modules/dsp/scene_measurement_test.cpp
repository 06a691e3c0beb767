// Measuring the signal scene through the second-generation IF section:
// two carriers measured at, between and beside them, their modulation, and
// the audio and level streams.

#include <array>
#include <cmath>

#include "dsp_fixture.h"
#include "modules/dsp/if_section_variants.h"

namespace modules::testing {
namespace scene_measurement_test {

// Checks what an IF section measures in a simulated radio scene whose true values are known
// beforehand. The fixture describes the scene as text; each test body runs inside inReceiver,
// starts and initialises a module, selects the 50 kHz filter, tunes the signal path and then
// measures. That order matters, since the expected figures hold for that filter at that frequency.
// Results come back through output parameters, through a sink filled by a message, or as blocks of
// samples. Levels are in 0.1 dB, so 400 is the carriers' 40 dBuV.
constexpr std::array<std::uint32_t, 43> kLevelTable{};
constexpr std::uint32_t kRow50Khz = 9;

class SceneMeasurementTest : public DspTest {
protected:
    // The carriers are 25 kHz wide and 200 kHz apart, so a 50 kHz filter tuned to one ends 162.5
    // kHz short of the other's edge.
    SceneMeasurementTest()
        : DspTest(
              "noise -25 dBuV in 1 kHz\n"
              "carrier 433.82 MHz level 40 dBuV bandwidth 25 kHz am 30 % tone 1 kHz\n"
              "carrier 434.02 MHz level 40 dBuV bandwidth 25 kHz fm 5 kHz tone 1 kHz\n") {}

    void bringUp(CIfSectionC& module) {
        start(module);
        module.Initialize(kLevelTable.data(), kLevelTable.size(), 0, 0);
    }

    ExtendedLevelResultMsg measureAllAt(CIfSectionC& module, std::uint64_t frequency) {
        board_.signalPath().tune(frequency);
        ResultSink sink;
        // EXPECT is needed here: a fatal ASSERT compiles only in a function that returns void.
        EXPECT_EQ(module.MeasureAll(&sink), 0);
        // The result arrives as a message, so the sink stays empty until messages are served, and
        // it must be filled before this local goes away.
        serveMessages(200);
        EXPECT_EQ(sink.extended.size(), 1u);
        // With no result a default record is returned, so front() is not called on an empty vector
        // and the caller's own checks go on.
        return sink.extended.empty() ? ExtendedLevelResultMsg{} : sink.extended.front();
    }
};

TEST_F(SceneMeasurementTest, LevelsAtBetweenAndBesideTwoCarriers) {
    inReceiver([&] {
        CIfSectionC module;
        bringUp(module);
        ASSERT_EQ(module.SelectFilter(kRow50Khz), 0);
        struct Case {
            std::uint64_t frequency;
            std::int32_t level;  // 0.1 dB
            std::int32_t tolerance;
        };
        // In 50 kHz: a whole carrier; half of each; noise alone
        // (-25 + 10 log 50 = -8 dBuV).
        for (const Case& c : {Case{433'820'000, 400, 3}, Case{434'020'000, 400, 3}, Case{433'920'000, -80, 8},
                              Case{433'620'000, -80, 8}, Case{433'832'500, 400, 3}, Case{433'845'000, 370, 5}}) {
            // Tuned 12.5 kHz high, the filter's lower edge at 433.8075 MHz just meets the
            // carrier's, so the whole 400 remains. Tuned 25 kHz high, the edge cuts the carrier in
            // the middle: half the power is 3 dB less, 370.
            board_.signalPath().tune(c.frequency);
            std::int32_t level = 0;
            std::int32_t offset = 0;
            EXPECT_EQ(module.MeasureLevelAndOffset(&level, &offset, nullptr), 0) << c.frequency;
            EXPECT_NEAR(level, c.level, c.tolerance) << c.frequency;
        }
        // The filter now spans 433.785 to 433.835 MHz and still holds the whole carrier. The
        // offset is in Hz and positive when the carrier lies above the tuned frequency.
        board_.signalPath().tune(433'810'000);
        std::int32_t level = 0;
        std::int32_t offset = 0;
        ASSERT_EQ(module.MeasureLevelAndOffset(&level, &offset, nullptr), 0);
        EXPECT_EQ(offset, 10'000) << "the carrier 10 kHz above the tuned frequency";
    });
}

// The level word's auxiliary value carries the IF SECTION's input level in
// the scale of the variant the host names after the level table: each
// variant's reading of it gives the carrier's 40 dB back.
TEST_F(SceneMeasurementTest, TheWidebandLevelIsScaledForTheIfSectionsVariant) {
    struct Case {
        std::uint32_t variant;
        std::int32_t (*read)(std::int32_t aux);
    };
    // These undo each variant's scaling in integer steps, left to right. For variant 0 an
    // auxiliary value of 98 gives 785, then 348, then 398; for variant 1 a value of 38 gives 155,
    // then 400.
    const Case cases[] = {
        {0, [](std::int32_t x) { return x * 2045 / 255 * 40 / 90 + 50; }},
        {1, [](std::int32_t x) { return x * 409 / 100 + 245; }},
    };
    inReceiver([&] {
        CIfSectionC module;
        start(module);
        for (const Case& c : cases) {
            // The module is started once but initialised for each variant, so the filter and
            // frequency are set again afterwards.
            module.Initialize(kLevelTable.data(), kLevelTable.size(), c.variant, 0);
            ASSERT_EQ(module.SelectFilter(kRow50Khz), 0);
            board_.signalPath().tune(433'820'000);
            std::int32_t level = 0;
            ASSERT_EQ(module.MeasureLevel(&level, nullptr), 0);
            EXPECT_NEAR(level, 400, 3);
            // One step of the auxiliary value moves the reading by about 4, which the tolerance of
            // 5 has to cover.
            EXPECT_NEAR(c.read(static_cast<std::int32_t>(module.GetLevelAux())), 400, 5) << "variant " << c.variant;
        }
    });
}

TEST_F(SceneMeasurementTest, AmDepthAndFmDeviationFollowTheScene) {
    inReceiver([&] {
        CIfSectionC module;
        bringUp(module);
        ASSERT_EQ(module.SelectFilter(kRow50Khz), 0);
        const ExtendedLevelResultMsg am = measureAllAt(module, 433'820'000);
        EXPECT_EQ(am.status, 0);
        EXPECT_NEAR(am.level, 400, 3);
        // AM depth is in 0.1 %, so the scene's 30 % reads as 300.
        EXPECT_NEAR(am.amTotal, 300, 1);
        EXPECT_NEAR(am.amPositive, 300, 1);
        EXPECT_EQ(am.fmTotal, 0);
        const ExtendedLevelResultMsg fm = measureAllAt(module, 434'020'000);
        EXPECT_EQ(fm.fmTotal, 5000);
        EXPECT_EQ(fm.fmPositive, 5000);
        EXPECT_EQ(fm.fmNegative, 5000);
        EXPECT_EQ(fm.phaseDeviation, 500) << "an index of 5 at a 1 kHz tone";
        EXPECT_NEAR(fm.amTotal, 0, 1);
        std::int32_t total = 0;
        std::int32_t positive = 0;
        std::int32_t negative = 0;
        // The single readers must agree with the combined result just taken at the same frequency.
        EXPECT_EQ(module.ReadFmDeviation(&total, &positive, &negative), 0);
        EXPECT_EQ(total, 5000);
        std::int32_t phase = 0;
        EXPECT_EQ(module.ReadPmDeviation(&phase), 0);
        EXPECT_EQ(phase, 500);
    });
}

TEST_F(SceneMeasurementTest, AudioBlocksCarryTheTonesModulation) {
    inReceiver([&] {
        CIfSectionC module;
        bringUp(module);
        ASSERT_EQ(module.SelectFilter(kRow50Khz), 0);
        ASSERT_EQ(module.SetDemodulation(1), 0);  // AM
        ASSERT_EQ(module.SetAudioFormat(8000, 1), 0);
        board_.signalPath().tune(433'820'000);
        std::array<std::uint8_t, 2 * 4095> buffer{};
        std::uint32_t count = 0;
        // The first read drops what has gathered so far, so that the next block holds just the 100
        // ms of the delay.
        module.ReadAudioBlock(buffer.data(), &count);
        ose::delay(100);
        ASSERT_EQ(module.ReadAudioBlock(buffer.data(), &count), 0);
        EXPECT_EQ(count, 800u) << "100 ms at 8000 samples per second";
        // The 1 kHz tone repeats every 8 samples; its peak is the depth.
        std::int32_t peak = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            // Samples are 16 bits, high byte first. The cast restores the sign: 0xFF 0x38 is 65336
            // as an int and -200 as a sample.
            const auto sample = static_cast<std::int16_t>(buffer[2 * i] << 8 | buffer[2 * i + 1]);
            peak = std::max<std::int32_t>(peak, std::abs(sample));
            if (i >= 8) {
                const auto earlier = static_cast<std::int16_t>(buffer[2 * (i - 8)] << 8 | buffer[2 * (i - 8) + 1]);
                EXPECT_NEAR(sample, earlier, 200) << i;
            }
        }
        EXPECT_NEAR(peak, 0.3 * 24000, 500);
    });
}

TEST_F(SceneMeasurementTest, ProcessorTimedLevelsArriveOnePerMeasurementTime) {
    inReceiver([&] {
        CIfSectionC module;
        bringUp(module);
        ASSERT_EQ(module.SelectFilter(kRow50Khz), 0);
        board_.signalPath().tune(434'020'000);
        // The time is in microseconds: 10 ms for each level gives ten levels in the 100 ms below.
        ASSERT_EQ(module.SetMeasureTime(10'000, false), 0);
        std::array<std::int16_t, 4095> levels{};
        std::uint32_t count = 0;
        EXPECT_EQ(module.ReadLevelBlock(levels.data(), &count), 0);
        EXPECT_EQ(count, 0u) << "not in a level stream mode";
        ASSERT_EQ(module.SetStreamMode(2), 0);
        ose::delay(100);
        ASSERT_EQ(module.ReadLevelBlock(levels.data(), &count), 0);
        EXPECT_EQ(count, 10u);
        for (std::uint32_t i = 0; i < count; ++i) EXPECT_NEAR(levels[i], 400, 3) << i;
        ASSERT_EQ(module.SetStreamMode(1), 0);
        // Both edge directions count. If one direction alone did, three toggles would give one or
        // two levels instead of three.
        for (int trigger = 0; trigger < 3; ++trigger) module.ToggleTrigger();
        ASSERT_EQ(module.ReadLevelBlock(levels.data(), &count), 0);
        EXPECT_EQ(count, 3u) << "one level per trigger edge";
    });
}

}  // namespace scene_measurement_test
}  // namespace modules::testing
