// The digital IF section on the simulated processor: loading, settings,
// measurements with their sequence numbers and sinks, and the scene's
// carriers measured through the whole path.

#include <algorithm>
#include <array>
#include <functional>

#include "dsp_fixture.h"
#include "modules/dsp/if_section_variants.h"
#include "platform/board/dsp/if_program.h"

namespace modules::testing {
namespace {

// Namespace-scope constexpr gives the table static storage, so the pointer that bringUp() passes
// to Initialize() stays valid however long a module keeps it.
constexpr std::array<std::uint32_t, 43> kLevelTable{};

// Each test declares its own CIfSectionB or CIfSectionC inside inReceiver(), passes it through
// bringUp(), and then checks both ends of the link: what the module returns or holds in its
// fields, and the host commands or program state on the simulated processor. Expected levels are
// in tenths of a decibel, so the default scene's 60 dBuV carrier reads 600.
class DspIfSectionTest : public DspTest {
protected:
    // The noise hardly touches the expected level: -20 dBuV in 1 kHz is -10 dBuV in the carrier's
    // 10 kHz, 70 dB below the carrier. A test that needs another scene has to adjust the expected
    // 600 as well.
    explicit DspIfSectionTest(const std::string& scene =
                               "noise -20 dBuV in 1 kHz\n"
                               "carrier 100 MHz level 60 dBuV bandwidth 10 kHz fm 5 kHz tone 1 kHz\n")
        : DspTest(scene) {}

    // A template, because the tests pass in both generations of the section. start() comes before
    // Initialize(), and the commands sent on the way remain in the processor's list until taken()
    // clears them.
    template <typename Module>
    void bringUp(Module& module) {
        start(module);
        module.Initialize(kLevelTable.data(), kLevelTable.size(), 0, 0);
    }

    // The cast is unchecked, so call this only after bringUp() has left the processor running the
    // IF program.
    board::IfProgram& program() { return *static_cast<board::IfProgram*>(ifProcessor().program()); }

    // The (vector, word) pairs the program took since the last look.
    std::vector<board::SignalProcessor::HostCommandTaken> taken() {
        // Copied before forgetCommands() empties the list. Tests also call taken() and drop the
        // result, so that the next look shows only the commands of the step under test.
        std::vector<board::SignalProcessor::HostCommandTaken> commands = ifProcessor().commandsTaken();
        ifProcessor().forgetCommands();
        return commands;
    }
};

using Taken = std::vector<board::SignalProcessor::HostCommandTaken>;

TEST_F(DspIfSectionTest, LoadsTheFirstGenerationProgramAndMeasuresTheCarrier) {
    // A failing ASSERT_ returns from this lambda only, which compiles because the lambda returns
    // void. The same holds in the other tests.
    inReceiver([&] {
        CIfSectionB module;
        bringUp(module);
        ASSERT_EQ(ifProcessor().phase(), board::SignalProcessor::Phase::running);
        EXPECT_EQ(module.firmwareWord, 0x0103u);
        std::int32_t level = 0;
        // A value pointer with a null sink makes the call synchronous: the result is there on
        // return. A null pointer with a sink starts the measurement and delivers the result later
        // through the message loop.
        EXPECT_EQ(module.MeasureLevel(&level, nullptr), 0);
        EXPECT_NEAR(level, 600, 2);
        // Starts at 99 so that the expected 0 proves that the module wrote the value.
        std::int32_t offset = 99;
        EXPECT_EQ(module.MeasureOffset(&offset, nullptr), 0);
        EXPECT_EQ(offset, 0);
    });
}

TEST_F(DspIfSectionTest, LoadsTheSecondGenerationProgramWithItsOwnFilterCodes) {
    inReceiver([&] {
        CIfSectionC module;
        bringUp(module);
        ASSERT_EQ(ifProcessor().phase(), board::SignalProcessor::Phase::running);
        EXPECT_EQ(module.firmwareWord, 0x0201u);
        std::uint32_t version = 0;
        std::uint32_t date = 0;
        EXPECT_EQ(module.ReadStatusWords(&version, &date), 0);
        EXPECT_EQ(version, 0x0201u);
        EXPECT_EQ(date, 0x050901u);
        EXPECT_EQ(module.SelectFilter(0), 0);
        EXPECT_EQ(program().bandwidthHz(), 150) << "code 0x2001 is 150 Hz in this program";
        // The program's own bandwidth and the module's record of it are checked separately, so a
        // filter code that disagrees with the module's table shows up.
        EXPECT_EQ(module.GetFilterBandwidth(), 150u);
    });
}

TEST_F(DspIfSectionTest, SettingWordsForEachDemodulationDetectorGainAndThreshold) {
    inReceiver([&] {
        CIfSectionB module;
        bringUp(module);
        taken();
        // One setting call and the exact (vector, word) list it must produce. An empty list means
        // that the call succeeds without sending.
        struct Case {
            std::function<std::int32_t()> set;
            Taken sent;
        };
        // The rows share one module and run in order, so each list depends on the rows before it:
        // a repeated setting sends nothing, and moving a row changes what its neighbours send.
        // Detector 3 is still sent after detector 2 although both use word 4. The level words fit
        // an offset of 300 held between 0 and 1200: 200 gives 500, 1000 gives 1200, and -500 gives
        // the 0 that leaves the threshold word unsent. Gain fits the same rule in whole decibels:
        // 200 gives 120 (0x78), -40 gives 0.
        const Case cases[] = {
            {[&] { return module.SetDemodulation(1); },  // AM: the whole set, offset format 0x10
             {{0, 0x800001}, {1, 1}, {2, 0x10}, {3, 1}, {3, 0x80}, {2, 1}, {4, 0x10000}}},
            {[&] { return module.SetDemodulation(1); }, {}},
            {[&] { return module.SetDemodulation(2); },
             {{0, 0x800001}, {1, 0x10000}, {2, 0x10}, {3, 1}, {3, 0x80}, {2, 1}, {4, 0x10000}}},
            {[&] { return module.SetDetector(1); }, {{2, 2}}},
            {[&] { return module.SetDetector(2); }, {{2, 4}}},
            {[&] { return module.SetDetector(2); }, {}},
            {[&] { return module.SetDetector(3); }, {{2, 4}}},
            {[&] { return module.SetGainControl(1, 200); }, {{3, 2}, {5, 0x400078}}},
            {[&] { return module.SetGainControl(1, -40); }, {{5, 0x400000}}},
            {[&] { return module.SetGainControl(0, 0); }, {{3, 1}}},
            {[&] { return module.SetGainControl(0, 0); }, {}},
            {[&] { return module.SetSquelch(1, -500); }, {{3, 0x40}}},  // threshold word unchanged
            {[&] { return module.SetSquelch(1, 1000); }, {{5, 0x800000 | 1200}}},
            {[&] { return module.SetLevelTone(1, 800, 200); }, {{3, 0x10}, {5, 0x200320}, {5, 0x100000 | 500}}},
            {[&] { return module.SetLevelTone(0, 800, 200); }, {{3, 0x20}}},
            {[&] { return module.SetToneMix(0x1000); }, {{5, 0x80000 | 0x7FF}}},
            {[&] { return module.SetAudioMute(1); }, {{3, 0x100}}},
        };
        // taken() empties the list on each pass, so a row is compared with its own commands only.
        // The index in the failure text tells which row went wrong.
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            EXPECT_EQ(cases[i].set(), 0) << i;
            EXPECT_EQ(taken(), cases[i].sent) << i;
        }
        // Rejected arguments must be caught before anything goes to the processor, which the empty
        // list after all four calls confirms.
        EXPECT_EQ(module.SetDemodulation(8), IfDspStatus::badArgument);
        EXPECT_EQ(module.SetDetector(4), IfDspStatus::badArgument);
        EXPECT_EQ(module.SetGainControl(2, 0), IfDspStatus::badArgument);
        EXPECT_EQ(module.SelectFilter(12), IfDspStatus::badArgument) << "only the table's twelve rows";
        EXPECT_TRUE(taken().empty());
        std::int32_t level = 0;
        EXPECT_EQ(module.GetGainControl(&level), 0);
    });
}

TEST_F(DspIfSectionTest, TheSequenceNumberWrapsFrom255To0) {
    inReceiver([&] {
        CIfSectionB module;
        bringUp(module);
        // The number is raised before it is sent and travels in bits 16 to 23 of the command word.
        // From 254 the first command carries 255 (0xFF0040), the second wraps to 0 (0x000040), and
        // the field keeps the number last sent.
        module.sequence = 254;
        taken();
        EXPECT_EQ(module.SendCommand(0x40), 0);
        EXPECT_EQ(module.SendCommand(0x40), 0);
        EXPECT_EQ(taken(), (Taken{{2, 0xFF0040}, {2, 0x000040}}));
        EXPECT_EQ(module.sequence, 0u);
        module.Abort();
    });
}

TEST_F(DspIfSectionTest, AStaleAcknowledgementChangesNothingAndTheCurrentOneDeliversTheResult) {
    inReceiver([&] {
        CIfSectionB module;
        bringUp(module);
        ResultSink sink;
        ASSERT_EQ(module.MeasureLevel(nullptr, &sink), 0);
        // With the program stalled, the acknowledgements that decide this test are the ones it
        // sends itself.
        ifProcessor().stallProgram();
        // An acknowledgement is 0x800000 with the sequence number in the low byte. The mask keeps
        // the previous number within a byte: for a current number of 0 it gives 0xFF, not a borrow
        // through the upper bits.
        ifProcessor().sendToHost(0x800000 | ((module.sequence - 1) & 0xFF));
        serveMessages(50);
        EXPECT_EQ(module.state, IfDspState::measuringToSink);
        EXPECT_TRUE(sink.levels.empty());
        // The matching number ends the measurement even though the result is a failure: the state
        // returns to idle and the sink gets exactly one message, with the error in its status.
        ifProcessor().sendToHost(0x800000 | module.sequence);
        serveMessages(50);
        EXPECT_EQ(module.state, IfDspState::idle);
        ASSERT_EQ(sink.levels.size(), 1u);
        EXPECT_EQ(sink.levels[0].status, IfDspStatus::levelFailed) << "the stalled program has measured nothing yet";
        EXPECT_EQ(sink.levels[0].level, -400);
    });
}

// The measurement has ended and its acknowledgement waits, unread, when a
// reading stops it: the stop finds that acknowledgement, and the program
// adds none of its own, so the query reads its own answer and nothing is
// left to put later answers out of step.
TEST_F(DspIfSectionTest, AStopAfterTheMeasurementEndedLeavesNoWordBehind) {
    inReceiver([&] {
        CIfSectionC module;
        bringUp(module);
        ResultSink sink;
        ASSERT_EQ(module.MeasureLevel(nullptr, &sink), 0);
        // A plain delay instead of serveMessages(): the measurement can finish while its
        // acknowledgement stays unread.
        ose::delay(20);
        std::int32_t level = 0;
        EXPECT_EQ(module.ReadLevel(&level), 0);
        EXPECT_NEAR(level, 600, 2);
        module.Abort();
        EXPECT_EQ(ifProcessor().wordsWaiting(), 0u);
        // Read twice, because a leftover word could satisfy one query and shift every answer after
        // it by one.
        for (int reading = 0; reading < 2; ++reading) {
            EXPECT_EQ(module.MeasureLevel(&level, nullptr), 0);
            EXPECT_NEAR(level, 600, 2) << reading;
        }
        // The reading cancelled the asynchronous measurement, so its sink must not receive a late
        // result either.
        EXPECT_TRUE(sink.levels.empty() && sink.extended.empty());
    });
}

TEST_F(DspIfSectionTest, AbortClearsTheSinksSoALateAcknowledgementDeliversNothing) {
    inReceiver([&] {
        CIfSectionB module;
        bringUp(module);
        ResultSink sink;
        ASSERT_EQ(module.MeasureLevel(nullptr, &sink), 0);
        module.Abort();
        EXPECT_EQ(module.state, IfDspState::idle);
        // Uses the number as it stands after Abort(), so the acknowledgement matches and cannot be
        // dropped as stale. Only the cleared sinks and the idle state keep it from delivering.
        ifProcessor().sendToHost(0x800000 | module.sequence);
        serveMessages(50);
        EXPECT_TRUE(sink.levels.empty());
    });
}

TEST_F(DspIfSectionTest, AsynchronousMeasurementsDeliverTheSceneToTheSink) {
    inReceiver([&] {
        CIfSectionB module;
        bringUp(module);
        ResultSink sink;
        ASSERT_EQ(module.MeasureLevel(nullptr, &sink), 0);
        serveMessages(100);
        ASSERT_EQ(sink.levels.size(), 1u);
        EXPECT_EQ(sink.levels[0].status, 0);
        EXPECT_NEAR(sink.levels[0].level, 600, 2);
        // Level and offset are acknowledged separately, but the sink is called once, when both are
        // in. A message after the first acknowledgement would carry an incomplete pair.
        ASSERT_EQ(module.MeasureLevelAndOffset(nullptr, nullptr, &sink), 0);
        serveMessages(100);
        ASSERT_EQ(sink.levels.size(), 2u) << "one result after two acknowledgements";
        EXPECT_NEAR(sink.levels[1].level, 600, 2);
        EXPECT_EQ(sink.levels[1].offset, 0);
    });
}

TEST_F(DspIfSectionTest, ASynchronousMeasurementTimesOutAndTheNextOneWorks) {
    inReceiver([&] {
        CIfSectionB module;
        bringUp(module);
        ifProcessor().stallProgram();
        const std::uint64_t start = ose::host::now_us();
        std::int32_t level = 0;
        EXPECT_EQ(module.MeasureLevel(&level, nullptr), IfDspStatus::noAcknowledge);
        // The clock counts microseconds, so this is the full 5 s wait. Only the lower bound is
        // checked.
        EXPECT_GE(ose::host::now_us() - start, 5'000'000u);
        EXPECT_EQ(module.state, IfDspState::idle);
        // No recovery call stands between the two measurements: after a time-out the module has to
        // be idle and able to measure again by itself.
        EXPECT_EQ(module.MeasureLevel(&level, nullptr), 0);
        EXPECT_NEAR(level, 600, 2);
    });
}

// The acknowledgement of a measurement that timed out comes late and waits,
// unread, with the host interrupt off: the next measurements take their own
// acknowledgements and levels, not that word.
TEST_F(DspIfSectionTest, ALateAcknowledgementLeftWaitingHoldsUpNoLaterMeasurement) {
    inReceiver([&] {
        CIfSectionC module;
        bringUp(module);
        ifProcessor().stallProgram();
        std::int32_t level = 0;
        ASSERT_EQ(module.MeasureLevel(&level, nullptr), IfDspStatus::noAcknowledge);
        // Sent with the number of the measurement that has just timed out, and never served, so it
        // is still queued when the next measurement starts.
        ifProcessor().sendToHost(0x800000 | module.sequence);
        for (int reading = 0; reading < 3; ++reading) {
            // Cleared on each pass, so that a level left from the previous reading cannot satisfy
            // the check below.
            level = 0;
            EXPECT_EQ(module.MeasureLevel(&level, nullptr), 0) << reading;
            EXPECT_NEAR(level, 600, 2) << reading;
        }
        EXPECT_EQ(ifProcessor().wordsWaiting(), 0u);
    });
}

TEST_F(DspIfSectionTest, DuringATraceSettingsAreOnlyStoredAndTheTraceEndSendsThem) {
    inReceiver([&] {
        CIfSectionB module;
        bringUp(module);
        ResultSink sink;
        // The third argument is the number of points, as the 20 values of the scene's trace
        // further down show. With 2000 points, and no messages served, the trace is still open
        // when the settings arrive.
        ASSERT_EQ(module.StartTrace(0, 0, 2000, 2, 0, 0), 0);
        ASSERT_EQ(module.ResumeTrace(&sink), 0);
        // Drops the commands that started the trace, so the empty list below speaks for the three
        // settings alone.
        taken();
        EXPECT_EQ(module.SetDetector(1), 0);
        EXPECT_EQ(module.SetGainControl(1, 10), 0);
        EXPECT_EQ(module.SetDemodulation(3), 0);
        EXPECT_TRUE(taken().empty());
        // The new detector is already in the module's field although nothing was sent. It is the
        // same 2 that goes out on vector 2 after the stop.
        EXPECT_EQ(module.detector, 2u);
        EXPECT_EQ(module.StopTrace(), 0);
        const Taken sent = taken();
        ASSERT_FALSE(sent.empty());
        // The command on vector 1 has to lead and the gain word has to come last, with gain 10
        // sent as 40. The detector word may stand anywhere between them, hence the search.
        EXPECT_EQ(sent.front(), (board::SignalProcessor::HostCommandTaken{1, 0x200}));
        EXPECT_EQ(sent.back(), (board::SignalProcessor::HostCommandTaken{5, 0x400000 | 40}));
        EXPECT_NE(std::find(sent.begin(), sent.end(), board::SignalProcessor::HostCommandTaken{2, 2}), sent.end());
    });
}

TEST_F(DspIfSectionTest, TraceBytesAreSkippedGroupedAndEndedByTheirMarks) {
    inReceiver([&] {
        CIfSectionB module;
        bringUp(module);
        ResultSink sink;
        // The state and skip count are set by hand so that ReadTrace() can be fed exact words
        // without a running trace.
        module.state = IfDspState::tracing;
        module.skipCount = 6;
        // Bytes are taken from the low end: 0x0A, 0x14, then the mark 0xFE. Both values fall to
        // the skip count, which drops from 6 to 4; the mark is not counted, and the block is still
        // delivered, with no values in it.
        ifProcessor().sendToHost(0xFE140A);  // 10, 20, block end
        EXPECT_EQ(module.ReadTrace(&sink), 0);
        ASSERT_EQ(sink.traces.size(), 1u);
        EXPECT_EQ(sink.traces[0].count, 0);
        EXPECT_EQ(sink.traces[0].capacity, 900);
        EXPECT_EQ(module.skipCount, 4);
        module.skipCount = 0;
        // 0x50 is stored because the skip count is now 0, and 0xFF ends the trace. ReadTrace()
        // then returns 1 where a block end returned 0, and the state moves to traceEnded.
        ifProcessor().sendToHost(0x12FF50);  // 80, trace end; the high byte is not read
        EXPECT_EQ(module.ReadTrace(&sink), 1);
        ASSERT_EQ(sink.traces.size(), 2u);
        EXPECT_EQ(sink.traces[1].count, 1);
        // One step of the byte is 5 tenths of a decibel and byte 0 stands for -400, so 80 gives 0
        // and the scene's 600 would be byte 200.
        EXPECT_EQ(sink.traces[1].values[0], 80 * 5 - 400);
        EXPECT_EQ(sink.traces[1].endFlag, 1);
        EXPECT_EQ(module.state, IfDspState::traceEnded);
    });
}

TEST_F(DspIfSectionTest, ATraceOfTheSceneShowsTheCarrierAtItsPoint) {
    inReceiver([&] {
        CIfSectionB module;
        bringUp(module);
        ASSERT_EQ(module.SelectFilter(8), 0);  // 30 kHz: points 15 kHz apart
        // The carrier lies 157.5 kHz above this frequency, which is 10.5 steps of 15 kHz: the
        // middle of sweep point 10, or point 4 once six are skipped.
        board_.signalPath().tune(99'842'500);
        ResultSink sink;
        ASSERT_EQ(module.StartTrace(0, 0, 20, 2, 0, 0), 0);
        ASSERT_EQ(module.ResumeTrace(&sink), 0);
        serveMessages(100);
        ASSERT_FALSE(sink.traces.empty());
        EXPECT_EQ(sink.traces.back().endFlag, 1);
        EXPECT_EQ(module.state, IfDspState::traceEnded);
        // The first six of the 26 points are skipped: point k (of 20) is
        // the sweep's passage from 99.8425 MHz + (k + 6) x 15 kHz over the
        // next 15 kHz, so the carrier at 100 MHz is in the middle of k = 4
        // and half in each of its neighbours' filters.
        std::vector<std::int16_t> values;
        // A trace can reach the sink in several blocks, so they are joined before a point is
        // looked up by its index.
        for (const TraceDataMsg& trace : sink.traces) values.insert(values.end(), trace.values, trace.values + trace.count);
        ASSERT_EQ(values.size(), 20u);
        EXPECT_EQ(std::max_element(values.begin(), values.end()) - values.begin(), 4);
        // The tolerance of 5 is one step of the trace byte. Point 15 lies 165 kHz above the
        // carrier's point and sees little but noise, about -5 dBuV in the 30 kHz filter, well
        // under the limit of 100.
        EXPECT_NEAR(values[4], 600, 5);
        EXPECT_LT(values[15], 100);
        module.Abort();
        EXPECT_EQ(module.state, IfDspState::idle);
    });
}

TEST(DspIfSectionConversions, OffsetWordsOfBothGenerations) {
    CIfSectionB first;
    // The scale of a first-generation offset depends on the filter, so the resolution has to be
    // set before converting. At 0x20000 one count is worth 10.
    first.offsetResolution = first.ResolutionForBandwidth(30'000);
    EXPECT_EQ(first.offsetResolution, 0x20000u);
    // In format 0x10 the low twelve bits are one signed number: 0xFFF is -1, which gives -10.
    first.offsetFormat = 0x10;
    EXPECT_EQ(first.ConvertOffset(0x000FFF), -10);
    // In format 0x20 the word holds two signed twelve-bit halves, and the results fit their mean:
    // 1 and -1 give 0, 3 and 3 give 3 counts, or 30.
    first.offsetFormat = 0x20;
    EXPECT_EQ(first.ConvertOffset(0x001FFF), 0) << "1 and -1";
    EXPECT_EQ(first.ConvertOffset(0x003003), 30);
    // With this resolution the same word returns -1 instead of a scaled offset.
    first.offsetResolution = 0x30000;
    EXPECT_EQ(first.ConvertOffset(0x003003), -1);
    EXPECT_EQ(first.ResolutionForBandwidth(300), 0x40000u);
    EXPECT_EQ(first.ResolutionForBandwidth(50'000), 0x10000u);
    // The second generation needs neither format nor resolution: the word is one signed 24-bit
    // number, so 0x800000 is the lowest value, -2 to the power 23.
    CIfSectionC second;
    EXPECT_EQ(second.ConvertOffset(0x800000), -8'388'608);
    EXPECT_EQ(second.ConvertOffset(0x0003E8), 1000);
}

TEST(DspIfSectionConversions, AmAndPhaseWords) {
    struct Am {
        std::uint32_t word;
        std::int32_t total, positive, negative;
    };
    // With a the upper and b the lower twelve bits, both unsigned, the figures fit total = (4096 -
    // b) / (4096 + b), positive = (4096 - a) / a and negative = (a - b) / a, in thousandths,
    // rounded down. For 0xC4F89E, a is 3151 and b is 2206: 1890 / 6302, 945 / 3151 and 945 / 3151
    // all give 299. With a = 0 the last two have no value; with a = 1 the positive one would be
    // 4095000 and is reported as no value too.
    for (const Am& c : {Am{0x000800, 333, kNoModulationValue, kNoModulationValue},  // a = 0
                        Am{0x800000, 1000, 1000, 1000},                             // b = 0
                        Am{0xC4F89E, 299, 299, 299},                                // 30 % both ways
                        Am{0x001000, 1000, kNoModulationValue, 1000}}) {
        std::int32_t total = 0;
        std::int32_t positive = 0;
        std::int32_t negative = 0;
        CIfSectionC::ConvertAm(c.word, &total, &positive, &negative);
        EXPECT_EQ(total, c.total) << std::hex << c.word;
        EXPECT_EQ(positive, c.positive) << std::hex << c.word;
        EXPECT_EQ(negative, c.negative) << std::hex << c.word;
    }
    // Here the halves are signed, unlike the AM word: 0x200 is 512 and 0xE00 is -512. Swapped, the
    // difference is -1024, and the result stays at 0 instead of going negative.
    EXPECT_EQ(CIfSectionC::ConvertPhase(0x200E00), 314) << "a - b = 1024";
    EXPECT_EQ(CIfSectionC::ConvertPhase(0xE00200), 0) << "a below b";
}

TEST_F(DspIfSectionTest, MeasurementTimeWordsAndTimeOuts) {
    inReceiver([&] {
        CIfSectionC module;
        bringUp(module);
        struct Case {
            std::uint32_t time;
            bool useDefault;
            std::uint32_t word;
            std::uint32_t timeout;
        };
        // The count has twelve bits. 1000000 / 250 = 4000 fits, but 2000000 would need 8000, so
        // bit 0x1000 selects a unit ten times longer: 2000000 / 2500 = 800. The time-outs fit
        // twice the measurement time in milliseconds, but at least 5000: 10 s gives 20000, while 2
        // s is raised from 4000. With the default flag the time of 123 is ignored and the count is
        // 0.
        for (const Case& c : {Case{1'000'000, false, 0x40000 | 4000, 5000}, Case{2'000'000, false, 0x41000 | 800, 5000},
                              Case{10'000'000, false, 0x41000 | 4000, 20'000}, Case{123, true, 0x40000, 5000}}) {
            taken();
            EXPECT_EQ(module.SetMeasureTime(c.time, c.useDefault), 0);
            EXPECT_EQ(taken(), (Taken{{5, c.word}})) << c.time;
            EXPECT_EQ(module.measurementTimeout, c.timeout) << c.time;
        }
    });
}

TEST_F(DspIfSectionTest, StreamModesAudioFormatAndTheLowFrequencySpan) {
    inReceiver([&] {
        CIfSectionC module;
        bringUp(module);
        taken();
        EXPECT_EQ(module.SetStreamMode(1), 0);
        EXPECT_EQ(module.SetStreamMode(0), 0);
        EXPECT_EQ(module.SetStreamMode(2), 0);
        EXPECT_EQ(module.SetStreamMode(0), 0);
        // Each mode change sends two words on vector 6. Mode 0 sends the same pair whether it
        // follows mode 1 or mode 2.
        EXPECT_EQ(taken(), (Taken{{6, 0x20}, {6, 0x40}, {6, 2}, {6, 0x10}, {6, 0x400}, {6, 0x800}, {6, 2}, {6, 0x10}}));
        EXPECT_EQ(module.SetAudioFormat(8000, 2), 0);
        EXPECT_EQ(taken(), (Taken{{6, 1}, {6, 8}}));
        EXPECT_EQ(module.GetSegmentSpan(1'000'000), 150'000u);
        // A frequency equal to the limit counts as above it: 2 MHz still gets the full span, 1 MHz
        // gets 0. The limit stays set for the Tune() calls below, which enter and leave the
        // low-frequency mode on either side of it.
        module.bandLimit = 2'000'000;
        EXPECT_EQ(module.GetSegmentSpan(1'000'000), 0u) << "150 kHz below the band limit";
        EXPECT_EQ(module.GetSegmentSpan(2'000'000), 150'000u);
        EXPECT_EQ(module.Tune(1'000'000), 0);
        EXPECT_TRUE(program().lowFrequencyMode());
        EXPECT_EQ(module.Tune(3'000'000), 0);
        EXPECT_FALSE(program().lowFrequencyMode());
    });
}

}  // namespace
}  // namespace modules::testing
