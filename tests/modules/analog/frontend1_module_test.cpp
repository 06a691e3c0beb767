// FRONTEND 1 on the simulated board: start, tuning with its register bytes
// checked against an independent computation (frontend1_reference.py),
// small and large steps with their waits, list tuning, sweeps, temperature,
// corrections, the tuning-voltage check, and calibration records that do
// not hold what they claim.

#include <functional>
#include <memory>

#include "analog_fixture.h"
#include "modules/analog/frontend1_module.h"
#include "modules/analog/settle_timer.h"
#include "platform/ose/ose_host.h"

namespace modules::testing {
namespace frontend1_module_test {

struct ReferenceTuning {
    std::uint32_t frequency;
    std::uint16_t n;
    std::uint16_t r;
    std::uint16_t band;
    std::uint8_t c1;
    std::uint8_t c2;
    std::uint8_t reg5[3];
    std::uint8_t reg4[3];
    std::uint8_t pretune;
};

struct ReferenceSegment {
    std::uint64_t start;
    std::uint64_t end;
    std::uint64_t h;
    std::uint64_t s;
    std::uint32_t k;
    std::uint64_t word;
    std::int32_t ramp;
    std::int32_t count;
    std::uint16_t n;
    std::uint16_t r;
};

#include "frontend1_reference.inc"

constexpr std::uint8_t kSynthesizer = CFrontend1::kSynthesizer;
constexpr std::uint8_t kDac = CFrontend1::kDac;
// +15V, -15V, +5V (10 mV), the tuning voltage (following the DAC), 298.0 K.
const char* const kReadings = "24000 24000 8000 0 0 0 0 47680";
const char* const kIdentity = "identity order 40410020 variant 0 name \"FRONTEND 1\" ";
// The ADC's slope 4.0, as the default rack's FRONTEND 1 has it.
const char* const kAdcCalibration = "record 18010 i16 4000 i16 1000 i16 0 i16 0 end ";

class Frontend1Test : public AnalogModuleTest {
protected:
    Frontend1Test() : AnalogModuleTest(board::AnalogModuleKind::frontend1, "frontend-1", kReadings) {}

    // Starts the module in a process, with an identification memory of
    // `records` (the ADC calibration always with them), and runs `then` in
    // the same process.
    void start(const std::string& records = "", const std::function<void()>& then = {}, bool withMemory = true) {
        if (withMemory) fitMemory(0x1C0, kIdentity + std::string(kAdcCalibration) + records);
        give(*frontend, "FRONTEND 1", 0x1C0, withMemory ? &reader_ : nullptr);
        inProcess([&] {
            frontend->Start();
            if (then) then();
        });
    }

    // The temperature reading in 0.1 K, as the ADC gives it with slope 4.
    void setTemperatureReading(std::uint16_t tenthsKelvin) {
        devices_.adc().setChannel(7, static_cast<std::uint16_t>((tenthsKelvin / 4) << 6));
    }

    const Bytes* lastRegister(std::uint8_t number) { return device(kSynthesizer).lastWriteEndingWith(number); }
    std::size_t dacWrites() { return writes(kDac).size(); }

    // The object on the heap, so that a read outside its tables is caught.
    std::unique_ptr<CFrontend1> frontend = std::make_unique<CFrontend1>();
};

TEST_F(Frontend1Test, StartWritesTheDefaultsAndInitialisesTheSynthesizer) {
    start("", {}, false);
    EXPECT_EQ(frontend->fittedState, FittedState::notProbed);
    EXPECT_EQ(writes(kSynthesizer), (std::vector<Bytes>{{0x00, 0x19, 0x6B, 0x03},
                                                         {0x00, 0x07},
                                                         {0xFF, 0x07},
                                                         {0x00, 0x07},
                                                         {0x78, 0x17, 0x00},
                                                         {0x00, 0x00, 0x00, 0x00, 0x01},
                                                         {0x00, 0x19, 0x6B, 0x03},
                                                         {0x23, 0x08, 0x06},
                                                         {0x00, 0x08},
                                                         {0x00, 0x09}}));
    EXPECT_EQ(writes(kDac), (std::vector<Bytes>{{0, 111}, {1, 99}, {2, 0}, {3, 0}, {4, 0}, {5, 111}, {6, 0}, {7, 123}}));
    // Without calibration the slope is 1.0: the reading is far outside the
    // temperature range and 25 degrees is taken.
    EXPECT_EQ(frontend->currentTemperature(), 25'000);
    EXPECT_EQ(frontend->pretuneCount(), 321) << "three bands of 10 MHz entries from 3,400 to 6,600 MHz and the closing one";
    EXPECT_EQ(frontend->normalTable().count, 3201);
    EXPECT_EQ(frontend->normalTable().rows.size(), 622u);
}

// The driver's bytes on the bus against frontend1_reference.py's, each
// frequency reached with a large step from far away.
TEST_F(Frontend1Test, RegisterBytesAndPretuneMatchTheReferenceComputation) {
    start("", [&] {
        for (const ReferenceTuning& t : kReferenceTunings) {
            frontend->Tune((t.frequency + 1'500'000'000ull) % 3'000'000'000ull);
            EXPECT_EQ(frontend->Tune(t.frequency), 1) << t.frequency;
            EXPECT_EQ(*lastRegister(3), (Bytes{t.c1, t.c2, 0x03})) << t.frequency;
            EXPECT_EQ(*lastRegister(5), (Bytes{t.reg5[0], t.reg5[1], t.reg5[2], 0x05})) << t.frequency;
            EXPECT_EQ(*lastRegister(4), (Bytes{t.reg4[0], t.reg4[1], t.reg4[2], 0x00, 0x04})) << t.frequency;
            EXPECT_EQ(writes(kDac).back(), (Bytes{0, t.pretune})) << t.frequency;
            EXPECT_EQ(frontend->band(), t.band) << t.frequency;
            EXPECT_EQ(frontend->rCode(), t.r - 4) << t.frequency;
        }
    });
}

TEST_F(Frontend1Test, ALargeStepRelocksWithTheFastLockBitAndASmallOneDoesNot) {
    std::uint64_t large = 0;
    std::uint64_t small = 0;
    std::uint32_t signals = 0;
    std::vector<Bytes> relock;
    start("", [&] {
        const std::uint32_t before = WaitSignalCounter;
        large = elapsedUs([&] { EXPECT_EQ(frontend->Tune(100'000'000), 1) << "the first tuning after start"; });
        relock.assign(writes(kSynthesizer).end() - 2, writes(kSynthesizer).end());
        const std::size_t dac = dacWrites();
        small = elapsedUs([&] { EXPECT_EQ(frontend->Tune(110'000'000), 0) << "10 MHz, same N and band"; });
        EXPECT_EQ(dacWrites(), dac) << "a small step writes no pre-tune";
        EXPECT_EQ(frontend->Tune(121'000'000), 1) << "11 MHz";
        EXPECT_EQ(dacWrites(), dac + 1);
        signals = WaitSignalCounter - before;
    });
    // Register 3 with the fast-lock bit (0x02) during the lock wait, then
    // without it.
    ASSERT_EQ(relock.size(), 2u);
    EXPECT_EQ(relock[0][0] & 0x02, 0x02);
    EXPECT_EQ(relock[1], (Bytes{static_cast<std::uint8_t>(relock[0][0] & 0xFD), relock[0][1], 0x03}));
    // Lock 2,000 us and settle 1,000 us on the internal timers (whole ticks
    // of 39.7 us), each wait with a signal of its own.
    EXPECT_GE(large, 2'900u);
    EXPECT_LT(large, 3'200u);
    EXPECT_GE(small, 950u);
    EXPECT_LT(small, 1'100u);
    EXPECT_EQ(signals, 5u);
}

// Tuning again to the frequency the synthesizer holds writes nothing and so
// has nothing to wait for; a step of 1 kHz writes and settles.
TEST_F(Frontend1Test, TuningToTheFrequencyHeldWritesNothingAndWaitsForNothing) {
    std::size_t writesBefore = 0;
    std::size_t writesAfter = 0;
    std::uint64_t again = 0;
    std::uint64_t step = 0;
    start("", [&] {
        frontend->Tune(100'000'000);
        writesBefore = writes(kSynthesizer).size();
        again = elapsedUs([&] { EXPECT_EQ(frontend->Tune(100'000'000), 0); });
        writesAfter = writes(kSynthesizer).size();
        step = elapsedUs([&] { EXPECT_EQ(frontend->Tune(100'001'000), 0); });
    });
    EXPECT_EQ(writesAfter, writesBefore);
    EXPECT_EQ(again, 0u);
    EXPECT_GE(step, 950u);
    EXPECT_EQ(frontend->tunedFrequency(), 100'001'000u);
}

// With every internal timer taken, the waits spin for their time instead of
// waiting for an expiry that cannot come.
TEST_F(Frontend1Test, WithNoTimerFreeATuningStillEndsAfterItsWaits) {
    std::uint64_t took = 0;
    start("", [&] {
        std::vector<receiver::TimerHandle> handles;
        receiver::TimerHandle handle = 0;
        while (receiver::StartTimer(timers_, &handle, 60'000'000, receiver::TimerMode::oneShot,
                                    ose::current_process(), 0x4711) == 0) {
            handles.push_back(handle);
        }
        took = elapsedUs([&] { EXPECT_EQ(frontend->Tune(500'000'000), 1); });
        for (const receiver::TimerHandle h : handles) receiver::CancelTimer(timers_, h);
    });
    EXPECT_GE(took, 2'990u);
    EXPECT_LT(took, 3'400u);
}

// With N and R from a table base that calibration put in the wrong place,
// the divider pair may not reach S: no word, rather than a division by 0
// (3,792 MHz with N 10 and R 4 hits the limit exactly).
TEST(SynthesizerWordTest, APairThatCannotReachTheFrequencyGivesNoWord) {
    EXPECT_EQ(SynthesizerWord(3'792'000'000, 10, 4), 0u);
    EXPECT_EQ(SynthesizerWord(4'000'000'000, 10, 4), 0u);
    EXPECT_NE(SynthesizerWord(3'466'700'000, 10, 10), 0u);
}

TEST_F(Frontend1Test, TheBandOfEachTuningSetsTheTestMask) {
    start("", [&] {
        frontend->Tune(100'000'000);
        EXPECT_EQ(frontend->testMask, 0x100u);
        frontend->Tune(1'500'000'000);
        EXPECT_EQ(frontend->testMask, 0x200u);
        frontend->Tune(2'500'000'000);
        EXPECT_EQ(frontend->testMask, 0x400u);
    });
}

TEST_F(Frontend1Test, TheTemperatureComesFromChannel7InTenthsOfAKelvin) {
    struct Case {
        std::uint16_t reading;
        std::int32_t milli;
        std::int8_t band2Term;
    };
    start("", [&] {
        for (const Case c : {Case{2980, 25'000, 0}, Case{1000, 25'000, 0}, Case{3228, 49'800, 1},
                             Case{2380, -35'000, -4}, Case{4000, 25'000, 0}}) {
            setTemperatureReading(c.reading);
            EXPECT_EQ(frontend->ReadTemperature(), c.milli) << c.reading;
            // trunc(trunc((t - 25,789) / 100) x 750 / 100,000).
            EXPECT_EQ(frontend->temperatureTerm(2), c.band2Term) << c.reading;
        }
    });
}

// Band records with no points of their own, a reference of 26 degrees.
const char* const kBandRecords =
    "record 18001 u16 0 u16 3400 u16 0 u16 375 u16 26 u16 3400 u16 50 u16 0 end "
    "record 18001 u16 1 u16 4600 u16 0 u16 563 u16 26 u16 4500 u16 50 u16 0 end "
    "record 18001 u16 2 u16 5600 u16 6600 u16 750 u16 26 u16 5550 u16 50 u16 0 end ";

class Frontend1CalibratedTest : public Frontend1Test {};

TEST_F(Frontend1CalibratedTest, BandRecordsSetEdgesReferencesAndPretunePoints) {
    start(std::string(kBandRecords) + "record 18002 u16 1 u16 0 u32 0 u16 0 u16 101 end "
                                      "record 18002 u16 9 u16 0 u32 0 u16 0 u16 55 end "
                                      "record 18002 u16 7 u16 0 u32 0 u16 0 u16 120 end ");
    EXPECT_EQ(frontend->fittedState, FittedState::notProbed) << "the probe sets it, not the start";
    EXPECT_EQ(frontend->currentTemperature(), 25'000);
    EXPECT_EQ(writes(kDac)[1], (Bytes{1, 101}));
    EXPECT_EQ(writes(kDac)[7], (Bytes{7, 120}));
    EXPECT_EQ(writes(kDac).size(), 8u) << "channel 9 has no place";
    EXPECT_EQ(frontend->pretuneCount(), 321) << "no points given: the default points";
    // Five entries per 50 MHz interval, from the first point's value on.
    const std::vector<int> entries = {0x1f, 0x20, 0x21, 0x23, 0x24, 0x25};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(frontend->pretuneEntry(static_cast<std::int32_t>(i)), entries[i]) << i;
    }
}

TEST_F(Frontend1CalibratedTest, LevelAndFirstIfRecordsGiveTheLevelCorrection) {
    // 31 points every 100 MHz, the last one 100; the response around the
    // first IF is 2 at its 21st entry (3,467 MHz, the first above the IF).
    std::string level = "record 18016 u16 1 i16 0 i16 25 i16 0 u32 0 u32 100000000 u16 31";
    for (int i = 0; i < 30; ++i) level += " i8 " + std::to_string(i + 10);
    level += " i8 100 end ";
    const std::string response =
        "record 18007 u32 0 u32 0 u32 3457000000 u32 2000000 u16 11 "
        "i8 -3 i8 -2 i8 -1 i8 0 i8 1 i8 2 i8 1 i8 0 i8 -1 i8 -2 i8 -3 end ";
    std::int32_t correction = 0;
    start(level + response, [&] {
        frontend->Tune(3'000'000'001);
        EXPECT_EQ(frontend->GetLevelCorrection(&correction), 0);
        EXPECT_EQ(correction, 100 + 2) << "above 3 GHz the entry of 3,000 MHz";
        EXPECT_EQ(frontend->GetNoiseFigure(), 180);
        frontend->Tune(999'999);
        EXPECT_EQ(frontend->GetNoiseFigure(), 300);
    });
    EXPECT_EQ(frontend->ifCorrection(), 2);
    EXPECT_EQ(frontend->levelCount(), 3001);
    EXPECT_EQ(frontend->GetGainCorrection(&correction, 2'999'500'000), 0);
    EXPECT_EQ(correction, 39 + 60 + 2) << "99 of 100 entries from 39 to 100";
    EXPECT_EQ(frontend->GetGainCorrection(&correction, 50'000'000), 0);
    EXPECT_EQ(correction, 10 + 0 + 2) << "half way from 10 to 11, rounded down";
}

// Records claiming more than they hold, or more than the tables take: the
// defaults stay or the tables stop at their capacity, and nothing is read
// or written outside them.
TEST_F(Frontend1CalibratedTest, RecordsBeyondTheTablesLeaveDefaultsOrStopAtTheCapacity) {
    std::string level = "record 18016 u16 1 i16 0 i16 25 i16 0 u32 0 u32 10000000 u16 499";
    for (int i = 0; i < 499; ++i) level += " i8 " + std::to_string(i % 50);
    level += " end ";
    std::string response = "record 18007 u32 0 u32 0 u32 3457000000 u32 100000000 u16 49";
    for (int i = 0; i < 49; ++i) response += " i8 1";
    response += " end ";
    const std::string shortBand = "record 18001 u16 0 u16 3400 u16 0 u16 375 u16 26 u16 3400 u16 50 u16 20 "
                                  "bytes 0x01 0x02 0x03 end ";  // 20 points claimed, 3 held
    start(shortBand + level + response, [&] { frontend->Tune(2'000'000'000); });
    EXPECT_EQ(frontend->levelCount(), CFrontend1::kLevelEntries);
    EXPECT_EQ(frontend->pretuneEntry(0), 0x1f) << "the band's default points stay";
}

TEST_F(Frontend1CalibratedTest, ALevelRecordWithTooManyPointsKeepsTheDefaultTable) {
    start("record 18016 u16 1 i16 0 i16 25 i16 0 u32 0 u32 10000000 u16 600 i8 5 i8 5 end ");
    EXPECT_EQ(frontend->levelCount(), 3001);
    std::int32_t correction = -1;
    frontend->GetGainCorrection(&correction, 1'000'000'000);
    EXPECT_EQ(correction, 0);
}

TEST_F(Frontend1CalibratedTest, APretuneStepOfZeroAddsNothingAndTheTableStopsAtItsCapacity) {
    start("record 18001 u16 0 u16 3400 u16 0 u16 375 u16 26 u16 3400 u16 0 u16 0 end "
          "record 18001 u16 1 u16 4600 u16 0 u16 563 u16 26 u16 4500 u16 50 u16 0 end "
          "record 18001 u16 2 u16 5600 u16 60000 u16 750 u16 26 u16 5600 u16 1000 u16 0 end ",
          [&] { EXPECT_EQ(frontend->Tune(2'500'000'000), 1); });
    // Band 0 adds nothing, band 1 its 100 entries, band 2 (29 intervals of
    // 100 entries) fills the table.
    EXPECT_EQ(frontend->pretuneCount(), kPretuneEntries);
}

TEST_F(Frontend1CalibratedTest, PointsRunningOutEndTheBand) {
    // Records apply to the bands in chain order: the second is band 1's.
    start("record 18001 u16 0 u16 3400 u16 0 u16 375 u16 26 u16 3400 u16 50 u16 0 end "
          "record 18001 u16 1 u16 4600 u16 0 u16 563 u16 26 u16 4590 u16 1 u16 0 end ");
    // Band 1 in 1 MHz steps from its 11th point: 19 intervals up to its
    // 30th point; bands 0 and 2 keep their 120 and 100 entries.
    EXPECT_EQ(frontend->pretuneCount(), 120 + 19 + 100 + 1);
}

// Falling points interpolate downward; unsigned arithmetic would wrap them.
TEST_F(Frontend1CalibratedTest, FallingPretunePointsInterpolateDownward) {
    start("record 18001 u16 0 u16 3400 u16 0 u16 375 u16 26 u16 3400 u16 50 u16 3 bytes 0xC8 0x96 0x64 end ");
    const std::vector<int> expected = {200, 190, 180, 170, 160, 150, 140, 130, 120, 110};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(frontend->pretuneEntry(static_cast<std::int32_t>(i)), expected[i]) << i;
    }
}

// A band record whose lower edge puts the table base far from the table:
// tuning stays within the expanded table (its closing entry).
TEST_F(Frontend1CalibratedTest, ACorruptTableBaseKeepsTuningWithinTheTable) {
    start("record 18001 u16 0 u16 0 u16 0 u16 375 u16 26 u16 3400 u16 50 u16 0 end ", [&] {
        EXPECT_EQ(frontend->tableBase(), 0u);
        EXPECT_EQ(frontend->Tune(1'000'000'000), 1);
        EXPECT_EQ(frontend->band(), 2);
        EXPECT_EQ(frontend->rCode(), 6 - 4) << "the closing entry, 20/6";
    });
}

TEST_F(Frontend1Test, InSweepModeTuningOnlyRecordsTheFrequency) {
    start("", [&] {
        frontend->SelectSweepTable(1);
        frontend->SetSweepMode(1);
        EXPECT_EQ(*lastRegister(0), (Bytes{0x80, 0x00, 0x00}));
        EXPECT_EQ(*lastRegister(3), (Bytes{0x00, 0x19, 0x69, 0x03})) << "Q1 off in sweep mode";
        const std::size_t before = writes(kSynthesizer).size();
        EXPECT_EQ(frontend->Tune(700'000'000), 0);
        EXPECT_EQ(writes(kSynthesizer).size(), before);
        EXPECT_EQ(frontend->tunedFrequency(), 700'000'000u);
        std::int32_t minimum = 7;
        std::int32_t maximum = 7;
        frontend->GetTestLimits(2, &minimum, &maximum);
        EXPECT_EQ(minimum, 7) << "only channel 3 is answered";
        frontend->GetTestLimits(3, &minimum, &maximum);
        EXPECT_EQ(minimum, 0);
        EXPECT_EQ(maximum, 2040);
        frontend->SetSweepMode(0);
        frontend->SelectSweepTable(0);
        EXPECT_EQ(*lastRegister(0), (Bytes{0x78, 0x17, 0x00}));
    });
}

TEST_F(Frontend1Test, SweepSegmentsMatchTheReferenceComputation) {
    start();
    for (const ReferenceSegment& s : kReferenceSegments) {
        std::uint64_t word = 0;
        std::int32_t ramp = 0;
        std::int32_t count = 0;
        std::uint16_t n = 0;
        std::uint16_t r = 0;
        frontend->ComputeSweepSegment(s.start, s.end, s.h, s.s, s.k, &word, &ramp, &count, &n, &r);
        EXPECT_EQ(word, s.word) << s.start;
        EXPECT_EQ(ramp, s.ramp) << s.start;
        EXPECT_EQ(count, s.count) << s.start;
        EXPECT_EQ(n, s.n) << s.start;
        EXPECT_EQ(r, s.r) << s.start;
    }
}

TEST_F(Frontend1Test, AStartedSweepLoadsItsRampAndTheNextTuningIsALargeStep) {
    const ReferenceSegment& s = kReferenceSegments[0];
    start("", [&] {
        frontend->Tune(s.start);
        frontend->StartSweep(s.start, s.word, static_cast<std::uint32_t>(s.ramp), s.n, s.r);
        const std::uint32_t ramp = static_cast<std::uint32_t>(s.ramp);
        EXPECT_EQ(*lastRegister(1), (Bytes{static_cast<std::uint8_t>(ramp >> 24), static_cast<std::uint8_t>(ramp >> 16),
                                           static_cast<std::uint8_t>(ramp >> 8), static_cast<std::uint8_t>(ramp), 1}));
        EXPECT_EQ(*lastRegister(4), (Bytes{static_cast<std::uint8_t>(s.word >> 16), static_cast<std::uint8_t>(s.word >> 8),
                                           static_cast<std::uint8_t>(s.word), 0, 4}));
        EXPECT_EQ(frontend->rCode(), s.r - 4);
        EXPECT_EQ(frontend->Tune(s.start), 1);
    });
}

TEST_F(Frontend1Test, TheNextSwitchFrequencyIsTheNextRowAndTheCursorFollowsFallingFrequencies) {
    start();
    EXPECT_EQ(frontend->NextSwitchFrequency(0), 2'300'000u) << "3,469 MHz, the first row above 3,466.7";
    EXPECT_EQ(frontend->NextSwitchFrequency(2'300'000), 3'300'000u);
    EXPECT_GT(frontend->NextSwitchFrequency(1'000'000'000), 1'000'000'000u);
    EXPECT_EQ(frontend->NextSwitchFrequency(0), 2'300'000u) << "below the last answer";
    EXPECT_EQ(frontend->NextSwitchFrequency(4'000'000'000), 3'133'300'000u) << "the last row's start";
    frontend->SelectSweepTable(1);
    EXPECT_EQ(frontend->NextSwitchFrequency(0), 11'300'000u) << "the coarse table's 3,478 MHz";
}

// The prepared timers belong to the process that started the module, as
// in the receiver, where one process starts and tunes the modules.
TEST_F(Frontend1Test, AListIsPreparedOnceAndTunedWithoutComputationOrNewTimers) {
    std::vector<std::uint32_t> frequencies;
    for (std::uint32_t i = 0; i < 60; ++i) frequencies.push_back(100'000'000 + i * 40'000'000);
    Bytes tunedWord;
    start("", [&] {
        frontend->Tune(1'300'000'000);
        tunedWord = *lastRegister(5);
        frontend->PrepareTuneList(60, frequencies.data());
        EXPECT_EQ(frontend->preparedCount(), CFrontend1::kMaxPreparedTunings) << "the list holds 50";
        const std::uint32_t signals = WaitSignalCounter;
        EXPECT_EQ(frontend->TuneListEntry(0), 1);
        frontend->WaitListSettled();
        EXPECT_EQ(frontend->testMask, 0x100u);
        EXPECT_EQ(frontend->TuneListEntry(30), 1) << "1,300 MHz, far from 100 MHz";
        frontend->WaitListSettled();
        EXPECT_EQ(*lastRegister(5), tunedWord) << "the prepared word is the tuned one";
        EXPECT_EQ(frontend->testMask, 0x200u) << "another band";
        EXPECT_EQ(WaitSignalCounter, signals) << "the prepared timers are used again";
        EXPECT_EQ(frontend->tunedFrequency(), 1'300'000'000u);
        const std::size_t before = writes(kSynthesizer).size();
        EXPECT_EQ(frontend->TuneListEntry(50), 0) << "beyond the list";
        EXPECT_EQ(writes(kSynthesizer).size(), before);
    });
}

TEST_F(Frontend1Test, TheTuningVoltageCheckComparesTheAdcWithThePretune) {
    std::int16_t expected = 0;
    std::int16_t measured = 0;
    std::int16_t difference = 0;
    start("", [&] {
        frontend->Tune(433'920'000);
        EXPECT_EQ(frontend->CheckTuningVoltage(&expected, &measured, &difference), 0);
        EXPECT_EQ(expected, frontend->pretune() - frontend->rTerm());
        EXPECT_EQ(difference, 0);
        devices_.adc().setChannel(3, static_cast<std::uint16_t>((expected + 26) << 7));
        EXPECT_EQ(frontend->CheckTuningVoltage(&expected, &measured, &difference), 1);
        EXPECT_EQ(difference, 26);
    });
}

}  // namespace frontend1_module_test
}  // namespace modules::testing
