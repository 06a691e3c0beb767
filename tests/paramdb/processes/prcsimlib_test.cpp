// The standard process bodies run by the engine with the ROM process table:
// limit and check answers, the menu-selection query, the system events, the
// control cycle and the generated values.

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "tests/paramdb/prcsim_fixture.h"

namespace paramdb::testing {
namespace {


// Hands events to single processes and reads what they did from the lists that FakeStore keeps:
// results, changes and system errors. Most tests go through calculate, which takes a process
// number and an event; others use the prcsim slots, the tick and queue pair, or
// prcsimlib_generateValues directly. The lists grow with each call, so loops over cases clear the
// list they count in before each run. The helpers here translate between raw element bytes and
// numbers by the value type in the parameter's descriptor.
class ProcessBodyTest : public PrcsimTest {
protected:
    // Goes through double so that one comparison serves 2-byte and 4-byte types alike. A double
    // holds integers exactly up to 2^53, so 3000000000 survives; a fraction would be cut off by
    // the cast.
    static std::int64_t numberIn(const std::vector<std::uint8_t>& bytes, std::int16_t parameter) {
        double value = 0;
        EXPECT_EQ(valuetype_toDouble(bytes.data(), &value, codeOf(FakeStore::descriptor(parameter).valueType)), 0);
        return static_cast<std::int64_t>(value);
    }

    // A proposed element of a parameter's type.
    static std::vector<std::uint8_t> element(std::int16_t parameter, double value) {
        // Eight bytes are provided whatever the type; a 2-byte element fills only the first two.
        std::vector<std::uint8_t> bytes(8);
        EXPECT_EQ(valuetype_storeDouble(value, bytes.data(), codeOf(FakeStore::descriptor(parameter).valueType)), 0);
        return bytes;
    }

    // Answers an empty string when nothing was stored, so that a comparison fails in the normal
    // way instead of calling back() on an empty vector.
    static std::string lastStoredLabel() {
        const std::vector<std::string> labels = storedLabels();
        return labels.empty() ? std::string{} : labels.back();
    }
};

// One limit query: size is the expected element size in bytes, and low and high are 64 bits wide
// because 3000000000 does not fit a signed 32-bit number.
struct LimitCase {
    std::int16_t parameter;
    std::int16_t process;
    std::int64_t low;
    std::int64_t high;
    std::uint16_t size;
};

TEST_F(ProcessBodyTest, LimitQueriesAreAnsweredWithTheProcessLimitsInTheParametersType) {
    const LimitCase cases[] = {
        {PAR_FREQUENCY, 54, 10000, 3000000000, 4},
        {PAR_SQUELCH_THRESHOLD, 28, -30, 110, 2},
        {PAR_SQUELCH_STATE, 25, 0, 1, 2},
        {PAR_MEASURE_TIME, 254, 500, 900000000, 4},
    };
    for (const LimitCase& c : cases) {
        // Without this the count below would include the answers of the earlier cases.
        FakeStore::results.clear();
        ASSERT_EQ(calculate(c.process, eventFor(c.parameter, EventKind::limitQuery)), 0) << c.parameter;
        ASSERT_EQ(FakeStore::results.size(), 1u);
        const SentResult& sent = FakeStore::results[0];
        EXPECT_EQ(sent.parameter, c.parameter);
        EXPECT_EQ(sent.result.kind, EventKind::limitQuery);
        EXPECT_EQ(sent.result.dataSize, c.size);
        EXPECT_EQ(sent.result.flag, 0);
        EXPECT_EQ(sent.result.resultClass, 0);
        EXPECT_EQ(sent.result.resultCode, 0);
        // The two limits come back in separate buffers, the low one first, both encoded in the
        // parameter's own type.
        EXPECT_EQ(numberIn(sent.firstData, c.parameter), c.low);
        EXPECT_EQ(numberIn(sent.secondData, c.parameter), c.high);
    }
    EXPECT_TRUE(FakeStore::systemErrors.empty());
}

// One proposed value and its verdict. Class 0 with code 0 means accepted; class 5 means outside
// the limits, where code 0 stands for too high and code 1 for too low.
struct CheckCase {
    std::int16_t parameter;
    std::int16_t process;
    double proposed;
    std::uint16_t resultClass;
    std::uint16_t resultCode;
};

TEST_F(ProcessBodyTest, ChecksReportValuesOutsideTheLimitsAndAnswerThemUnchanged) {
    // Both limits belong to the permitted range: 110 and -30 pass for the threshold, whereas 120
    // and -31 are reported. For the frequency 3000000000 passes and 3000000001 does not.
    const CheckCase cases[] = {
        {PAR_SQUELCH_THRESHOLD, 29, 120, 5, 0},  {PAR_SQUELCH_THRESHOLD, 29, -31, 5, 1},
        {PAR_SQUELCH_THRESHOLD, 29, 110, 0, 0},  {PAR_SQUELCH_THRESHOLD, 29, -30, 0, 0},
        {PAR_SQUELCH_STATE, 26, 2, 5, 0},        {PAR_FREQUENCY, 55, 9999, 5, 1},
        {PAR_FREQUENCY, 55, 3000000000, 0, 0},   {PAR_FREQUENCY, 55, 3000000001, 5, 0},
    };
    for (const CheckCase& c : cases) {
        FakeStore::results.clear();
        const std::vector<std::uint8_t> proposed = element(c.parameter, c.proposed);
        DrainEvent event = eventFor(c.parameter, EventKind::check);
        // The event holds only a pointer, so proposed has to stay alive until calculate has
        // returned.
        event.value = proposed.data();
        ASSERT_EQ(calculate(c.process, event), 0) << c.parameter << " " << c.proposed;
        ASSERT_EQ(FakeStore::results.size(), 1u);
        const SentResult& sent = FakeStore::results[0];
        EXPECT_EQ(sent.result.kind, EventKind::check);
        EXPECT_EQ(sent.result.resultClass, c.resultClass) << c.proposed;
        EXPECT_EQ(sent.result.resultCode, c.resultCode) << c.proposed;
        EXPECT_EQ(sent.result.reserved, 0);
        EXPECT_EQ(sent.result.secondData, nullptr);
        EXPECT_EQ(sent.result.dataSize, FakeStore::descriptor(c.parameter).elementSize);
        // The answer repeats the proposed value even when it is refused; a check reports and does
        // not correct.
        EXPECT_EQ(numberIn(sent.firstData, c.parameter), static_cast<std::int64_t>(c.proposed));
    }
}

TEST_F(ProcessBodyTest, ElementOneOfTheMenuSelectionFollowsElementZeroWithinTheMenus) {
    // Pairs of written and followed value. Element 1 is element 0 held within 0 to 36: 40 becomes
    // 36, -3 becomes 0, and 20 and the limit 36 itself pass unchanged.
    const std::pair<std::int16_t, std::int16_t> cases[] = {{40, 36}, {20, 20}, {36, 36}, {-3, 0}};
    for (const auto& [written, followed] : cases) {
        FakeStore::changes.clear();
        setValue<std::int16_t>(PAR_MENU_SELECTION, 0, written);
        ASSERT_EQ(calculate(0, eventFor(PAR_MENU_SELECTION, EventKind::valueChanged)), 0);
        ASSERT_EQ(FakeStore::changes.size(), 1u);
        const SentChange& change = FakeStore::changes[0];
        EXPECT_EQ(change.first, 1);
        EXPECT_EQ(change.count, 1);
        // 0x0F joins the bits seen separately in the control cycle, 0x03 for a write and 0x0C for
        // a report: the change is both stored and reported.
        EXPECT_EQ(change.flags, 0x0F);
        EXPECT_EQ(elementOf<std::int16_t>(change.values), followed) << written;
    }
}

TEST_F(ProcessBodyTest, TheMenuQueryRefusesOtherElementsWithASystemError) {
    // The refusal does not show in the return value, which stays 0. It shows only as a system
    // error, and no change is written.
    EXPECT_EQ(calculate(0, eventFor(PAR_MENU_SELECTION, EventKind::valueChanged, 0, 1)), 0);
    EXPECT_TRUE(FakeStore::changes.empty());
    ASSERT_EQ(FakeStore::systemErrors.size(), 1u);
    EXPECT_EQ(FakeStore::systemErrors[0].code, 26622);
    EXPECT_EQ(lastStoredLabel(), "prcsimlib_simulateQuery()");
}

// A system event slot together with the one event kind it accepts.
struct SystemEventCase {
    kernel::Method slot;
    std::uint8_t kind;
};

TEST_F(ProcessBodyTest, SystemEventsAreAcknowledgedAtOnceWithStatusZero) {
    const SystemEventCase cases[] = {
        {prcsim_completeStartup, EventKind::startupComplete}, {prcsim_realizeReset, EventKind::reset},
        {prcsim_realizeSetdef, EventKind::setDefault},        {prcsim_launchShutdown, EventKind::shutdown},
        {prcsim_acceptError, EventKind::error},
    };
    for (const SystemEventCase& c : cases) {
        FakeStore::results.clear();
        const DrainEvent event = systemEvent(c.kind);
        // These events go straight to their slot with the special instance, not through calculate,
        // and carry the event record as the argument.
        ASSERT_EQ(c.slot(kernel::kSpecialInstance, kernel::argumentOf(&event)), 0) << int{c.kind};
        ASSERT_EQ(FakeStore::results.size(), 1u);
        EXPECT_EQ(FakeStore::results[0].parameter, kSystemEventParameter);
        EXPECT_EQ(FakeStore::results[0].result.kind, c.kind);
        EXPECT_EQ(FakeStore::results[0].result.resultClass, 0);
    }
    EXPECT_TRUE(FakeStore::systemErrors.empty());
}

TEST_F(ProcessBodyTest, ASystemEventSlotRefusesAnotherEventsKindAndWrongInstances) {
    const DrainEvent reset = systemEvent(EventKind::reset);
    // Two ways of refusing are told apart here. An event of the wrong kind returns 0 and raises
    // system error 26996 under the slot's own process, whereas a wrong instance or an absent
    // argument is answered by a return code.
    EXPECT_EQ(prcsim_completeStartup(kernel::kSpecialInstance, kernel::argumentOf(&reset)), 0);
    ASSERT_EQ(FakeStore::systemErrors.size(), 1u);
    EXPECT_EQ(FakeStore::systemErrors[0].code, 26996);
    EXPECT_EQ(FakeStore::systemErrors[0].parameter, kSystemEventParameter);
    EXPECT_EQ(FakeStore::systemErrors[0].instance, kStartupCompleteProcess);
    EXPECT_EQ(prcsim_realizeReset(0, kernel::argumentOf(&reset)), 8605);
    EXPECT_EQ(prcsim_realizeReset(kernel::kSpecialInstance, kernel::kNoArgument), 8627);
}

// The control cycle of PAR_DSCAN_RUN (process 137), which drives the trace
// of the digital scan (process 133, period 2).
class ControlCycleTest : public ProcessBodyTest {
protected:
    static constexpr std::int16_t kControl = 137;

    // The value has to be in place before the event is raised, since the event only says that
    // something changed.
    static Result setEnable(std::int16_t on) {
        setValue<std::int16_t>(PAR_DSCAN_RUN, 0, on);
        return calculate(kControl, eventFor(PAR_DSCAN_RUN, EventKind::valueChanged));
    }

    // Reads the 32-bit word at byte offset 4 * index of a process's scratch area. memcpy avoids
    // any demand on alignment. For the control process word 0 is the event counter, and word 1 is
    // 0x11 while enabled and 0 after disabling.
    static std::uint32_t scratchWord(std::int16_t process, std::size_t index) {
        std::uint32_t word = 0;
        std::memcpy(&word, prcsim_state(process).scratch.data() + 4 * index, 4);
        return word;
    }

    // Ticks until the timer's entry waits in queue 15; answers the ticks.
    static int ticksUntilQueueEvent() {
        // Ten ticks are enough to see a period of six, so the answer 0 means that no timer is
        // running. The entry is only counted and stays in the queue, for serveProcessQueue to
        // handle or for a test to find removed.
        for (int ticks = 1; ticks <= 10; ++ticks) {
            tick();
            kernel::QueueInquiry inquiry{};
            kernel::queue_inquiry(kernel::kPrcsimQueue, kernel::argumentOf(&inquiry));
            if (inquiry.count != 0) {
                return ticks;
            }
        }
        return 0;
    }

    // Answers the flags of the trace's changes in order of arrival: 0x03 for a write, 0x0C for a
    // report. Changes of other parameters are left out.
    std::vector<std::uint8_t> traceFlags() {
        std::vector<std::uint8_t> flags;
        for (const SentChange& change : FakeStore::changes) {
            if (change.parameter == PAR_DSCAN_TRACE) {
                flags.push_back(change.flags);
            }
        }
        return flags;
    }
};

TEST_F(ControlCycleTest, AnEnabledControlProcessAlternatesGenerateAndReportEverySixTicks) {
    ASSERT_EQ(setEnable(1), 0);
    EXPECT_EQ(scratchWord(kControl, 1), 0x11u);
    for (int cycle = 0; cycle < 4; ++cycle) {
        // The entry must be served in each round; if it stayed in the queue, the next count would
        // end after one tick.
        ASSERT_EQ(ticksUntilQueueEvent(), 6) << cycle;
        serveProcessQueue();
    }
    // Counter 1 generates without writing (period 2), 2 reports, 3 writes, 4 reports.
    EXPECT_EQ(traceFlags(), (std::vector<std::uint8_t>{0x0C, 0x03, 0x0C}));
    // The control process counted all four events, the trace process only the two generate events.
    // Its second one completes the period of 2 and writes.
    EXPECT_EQ(scratchWord(kControl, 0), 4u);
    EXPECT_EQ(scratchWord(133, 0), 2u);
    // Index 1 is the write at counter 3; index 0 is the report at counter 2, which came before
    // anything was written.
    const SentChange& written = FakeStore::changes[1];
    EXPECT_EQ(written.count, 190);
    for (std::size_t i = 0; i < written.count; ++i) {
        const auto level = elementOf<std::int16_t>(written.values, i);
        EXPECT_TRUE(level >= -10 && level <= 50) << i << ": " << level;
    }
    EXPECT_EQ(FakeStore::changes[0].count, 190);  // the report names the whole trace
    EXPECT_TRUE(FakeStore::systemErrors.empty());
}

TEST_F(ControlCycleTest, DisablingStopsTheTimerAndDropsAnEntryAlreadyQueued) {
    ASSERT_EQ(setEnable(1), 0);
    // Disabled before the sixth tick, so the timer has not fired yet; ten further ticks must bring
    // no entry.
    ASSERT_EQ(setEnable(0), 0);
    EXPECT_EQ(scratchWord(kControl, 1), 0u);
    EXPECT_EQ(ticksUntilQueueEvent(), 0);

    ASSERT_EQ(setEnable(1), 0);
    ASSERT_EQ(ticksUntilQueueEvent(), 6);
    // Here the timer has already fired. Stopping it alone would leave the waiting entry, and the
    // process would run once more after being switched off.
    ASSERT_EQ(setEnable(0), 0);
    EXPECT_TRUE(takeEntries(kernel::kPrcsimQueue).empty());
    EXPECT_TRUE(traceFlags().empty());
}

TEST_F(ControlCycleTest, TheTickCounterWrapsAfter1200WithTwoReportsInARow) {
    std::vector<std::uint16_t> subInstances;
    // Replaces the body that generates and reports, so that only the chosen sub-instance is
    // recorded: 0 for generate, 1 for report.
    script(ProcessBody::simulateValue) = [&subInstances](const DrainEvent& event, auto&&...) {
        subInstances.push_back(event.subInstance);
        return answerEmpty();
    };
    // Calls the queue event directly, without timer or ticks. The counter runs from 0 to 1200, so
    // event 1201 sets it to 0 and event 1202 to 1. Even counters report, and 1200 and 0 are both
    // even, hence the two reports in a row.
    for (int event = 1; event <= 1202; ++event) {
        ASSERT_EQ(prcsim_translateQueueEvent(kControl, kernel::kNoArgument), 0);
    }
    const std::vector<std::uint16_t> around(subInstances.end() - 4, subInstances.end());
    EXPECT_EQ(around, (std::vector<std::uint16_t>{0, 1, 1, 0}));  // counters 1199, 1200, 0, 1
}

TEST_F(ProcessBodyTest, SwitchingTheSimulationFlagOnRaisesNoSystemError) {
    setValue<std::int16_t>(PAR_SPARE_FLAG_AC, 0, 1);
    ASSERT_EQ(calculate(232, eventFor(PAR_SPARE_FLAG_AC, EventKind::valueChanged)), 0);
    // With a timer period of six, 120 ticks bring 20 events to a control process, ten of them
    // generate events. That is just enough for the tenth, at event 19, to write.
    for (int t = 0; t < 120; ++t) {
        tick();
        serveProcessQueue();
    }
    EXPECT_TRUE(FakeStore::systemErrors.empty());
    // Sets, because a parameter is reported many times over the run; what counts is how many
    // different parameters took part.
    std::set<std::int16_t> written;
    std::set<std::int16_t> reported;
    for (const SentChange& change : FakeStore::changes) {
        (change.flags == 0x03 ? written : reported).insert(change.parameter);
    }
    EXPECT_EQ(reported.size(), 53u);
    EXPECT_EQ(written.size(), 53u);  // period 10: the tenth generate event writes
    EXPECT_TRUE(written.contains(PAR_SQUELCH_THRESHOLD));
}

TEST_F(ProcessBodyTest, TheSineTraceMovesOneTwentiethOfACyclePerTimeIndex) {
    // Process 97 drives the trace of process 96 (period 2): its generate
    // events 2 and 4 write, at time indexes 1 and 2.
    for (int event = 1; event <= 8; ++event) {
        ASSERT_EQ(prcsim_translateQueueEvent(97, kernel::kNoArgument), 0);
    }
    std::vector<SentChange> writes;
    for (const SentChange& change : FakeStore::changes) {
        if (change.flags == 0x03) {
            writes.push_back(change);
        }
    }
    // Eight events hold four generate events, at counters 1, 3, 5 and 7; with period 2 only those
    // at 3 and 7 write.
    ASSERT_EQ(writes.size(), 2u);
    for (std::size_t w = 0; w < writes.size(); ++w) {
        EXPECT_EQ(writes[w].parameter, PAR_IFPAN_TRACE_127);
        ASSERT_EQ(writes[w].count, 127);
        const double time = static_cast<double>(w + 1) / 20;
        for (std::size_t i = 0; i < 127; ++i) {
            // The sine from -1 to 1 is stretched to the range -10 to 80, with one full cycle over
            // the 127 elements. For the first write, time is 0.05 and element 0 gives sin(-0.314)
            // = -0.309, so -10 + 90 * 0.691 / 2 = 21.09, which the cast cuts to 21.
            const double expected =
                -10 + 90 * (std::sin(6.283185308 * (static_cast<double>(i) / 127 - time)) + 1) / 2;
            EXPECT_EQ(elementOf<std::int16_t>(writes[w].values, i), static_cast<std::int16_t>(expected)) << i;
        }
    }
}

// A call of the generator: bufferSize is the size in bytes told to it, which may be smaller than
// the real buffer, and expected is its return code.
struct GenerationCase {
    const char* name;
    std::uint16_t count;
    std::uint16_t bufferSize;
    std::uint16_t mode;
    Result expected;
};

TEST_F(ProcessBodyTest, GenerationRefusesUnknownGeneratorsAndValuesThatReachTheBufferEnd) {
    // Bits 2 and 3 of the mode choose the generator, and 0xC is none of the known ones. The values
    // must end before the last byte of the buffer: seven 2-byte values take 14 of 16 bytes and
    // pass, while eight take exactly 16 and are refused.
    const GenerationCase cases[] = {
        {"random", 10, 64, 0x0, 0},
        {"sine", 10, 64, 0x4, 0},
        {"ramp over elements", 10, 64, 0x104, 0},
        {"ramp over time", 10, 64, 0x8, 0},
        {"generator 3", 10, 64, 0xC, 26630},
        {"wave with bits 4-7", 10, 64, 0x14, 26630},
        {"wave variant 0x200", 10, 64, 0x204, 26631},
        {"ends before the buffer end", 7, 16, 0x0, 0},
        {"reaches the buffer end", 8, 16, 0x0, 26629},
    };
    for (const GenerationCase& c : cases) {
        std::array<std::uint8_t, 64> buffer{};
        EXPECT_EQ(prcsimlib_generateValues(c.count, codeOf(ValueType::Int16), buffer.data(), c.bufferSize, c.mode, 0,
                                           100, 3),
                  c.expected)
            << c.name;
    }
    std::array<std::uint8_t, 44> ramp{};
    // Over the elements, the range 0 to 100 is spread across ten values, so element 3 is 100 * 3 /
    // 10 = 30 although the time index is 7. The buffer has 44 bytes because exactly 40 would be
    // refused.
    ASSERT_EQ(prcsimlib_generateValues(10, codeOf(ValueType::Int32), ramp.data(), 44, 0x104, 0, 100, 7), 0);
    EXPECT_EQ(elementOf<std::int32_t>({ramp.begin(), ramp.end()}, 3), 30);
    // Over time, the position no longer matters: even the last element has the value for time
    // index 25.
    ASSERT_EQ(prcsimlib_generateValues(10, codeOf(ValueType::Int32), ramp.data(), 44, 0x8, 0, 100, 25), 0);
    EXPECT_EQ(elementOf<std::int32_t>({ramp.begin(), ramp.end()}, 9), 25);
}

TEST_F(ProcessBodyTest, RandomValuesStayBetweenTheLimits) {
    std::array<std::uint8_t, 4000> buffer{};
    // 999 values of 4 bytes take 3996 bytes; a thousand would reach the buffer end and be refused.
    ASSERT_EQ(prcsimlib_generateValues(999, codeOf(ValueType::Int32), buffer.data(), 4000, 0, -300, 1200, 0), 0);
    std::set<std::int32_t> seen;
    for (std::size_t i = 0; i < 999; ++i) {
        const auto v = elementOf<std::int32_t>({buffer.begin(), buffer.end()}, i);
        EXPECT_TRUE(v >= -300 && v <= 1200) << v;
        seen.insert(v);
    }
    // Guards against a generator that stays within the limits but hardly varies. Even draws from
    // 1501 possible values would give about 730 different ones, so 500 leaves a wide margin.
    EXPECT_GT(seen.size(), 500u);
}

TEST_F(ProcessBodyTest, AGeneratingProcessRefusesAnUnknownSubInstance) {
    DrainEvent event{};
    event.parameter = kNoParameter;
    event.kind = EventKind::queueEvent;
    // The control cycle uses only 0 and 1. As with other refusals inside a process body, calculate
    // still returns 0 and the error is found in the store.
    event.subInstance = 2;
    EXPECT_EQ(calculate(133, event), 0);
    ASSERT_EQ(FakeStore::systemErrors.size(), 1u);
    EXPECT_EQ(FakeStore::systemErrors[0].code, 26628);
    EXPECT_EQ(lastStoredLabel(), "prcsimlib_simulateValue()");
    EXPECT_EQ(kernel::errorStore().entries[storedCodes().size() - 1].instance, kNoInstance);
}

}  // namespace
}  // namespace paramdb::testing
