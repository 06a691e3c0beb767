// Waits and time slices of stored sequences in the framework process, with
// the 10 ms timer tick running in fast virtual time.

#include "tests/kernel/sequence_fixture.h"

namespace kernel::testing {
namespace sequence_timing_test {

using Element = SequenceImage<128>;

constexpr CallIdentifier kWaitTime{kCodeModule, SequenceElementMethod::WaitTime};
constexpr CallIdentifier kExitLoop{2, 9};
constexpr CallIdentifier kFirst{16, 1};
constexpr CallIdentifier kSecond{16, 2};
constexpr std::uint8_t kOtherWork = 5;

class SequenceTimingTest : public SequenceTest {
protected:
    SequenceTimingTest() : SequenceTest(true) {}

    // Runs `instance` from a queued start, as the framework process starts
    // the interface, until the sequence ends the loop.
    Result runSequence(Instance instance) {
        // The start is written into a message block and posted, not called directly, so the
        // sequence runs inside the loop, where waiting and yielding can take effect.
        MemoryBlock message = staticBlock(0xFF, kWholeModule);
        writeCall(message, 0, kCodeStart, instance, kNoAnswer);
        // The post happens in the callback handed to runLoop, whose result is what the tests
        // check.
        return runLoop([&] { post(3, dataAddressOf(message)); });
    }

    // The behaviour drops the instance and argument and answers kDone, so the element counts as
    // done at once and the sequence goes on to the next. Setting a behaviour again for the same
    // method replaces the earlier one.
    void on(CallIdentifier method, std::function<void()> work) {
        calls.behaviours[{method.module, method.method}] = [work = std::move(work)](Instance, Argument) {
            work();
            return kDone;
        };
    }
};

TEST_F(SequenceTimingTest, WaitTimeWaitsItsTicksAndGoesOn) {
    static constexpr auto sequence = Element{}
                                         .element(0, kFirst, 0)
                                         .element(1, kWaitTime, kWholeModule, be16(30))
                                         .element(2, kSecond, 0)
                                         .element(3, kExitLoop, kWholeModule)
                                         .element(4, kCodeNop, kWholeModule, {}, SEQ_LAST);
    table[3] = sequence.definition(3);
    ASSERT_EQ(install(), kDone);
    std::vector<std::uint64_t> times;
    on(kFirst, [&times] { times.push_back(ose::host::now_us()); });
    on(kSecond, [&times] { times.push_back(ose::host::now_us()); });
    EXPECT_EQ(runSequence(3), kDone);
    ASSERT_EQ(times.size(), 2u);
    // Thirty ticks of 10 ms make 300,000 us, and the wait may not be shorter than that. The bound
    // below allows less than two further ticks, 20,000 us, for the tick in progress and the way
    // back through the loop.
    EXPECT_GE(times[1] - times[0], 300'000u);
    EXPECT_LT(times[1] - times[0], 320'000u);
    EXPECT_TRUE(storedCodes().empty());
}

// A sequence that gives the processor back lets queued work of a more
// urgent queue (2) run before it goes on through Code - EnterFromGran on
// queue 6; one that keeps it runs on to its end first.
struct YieldCase {
    const char* name;
    std::uint16_t firstFlags;
    ose::OSTIME firstTakes;  // milliseconds
    std::vector<std::string> order;
};

void PrintTo(const YieldCase& yieldCase, std::ostream* out) { *out << yieldCase.name; }

class SequenceYieldTest : public SequenceTimingTest, public ::testing::WithParamInterface<YieldCase> {};

TEST_P(SequenceYieldTest, SequenceYieldsAfterItsTimeSliceOrOnItsYieldFlag) {
    static constexpr auto plain = Element{}
                                      .element(0, kFirst, 0)
                                      .element(1, kSecond, 0)
                                      .element(2, kExitLoop, kWholeModule)
                                      .element(3, kCodeNop, kWholeModule, {}, SEQ_LAST);
    static constexpr auto yielding = Element{}
                                         .element(0, kFirst, 0, {}, SEQ_YIELD)
                                         .element(1, kSecond, 0)
                                         .element(2, kExitLoop, kWholeModule)
                                         .element(3, kCodeNop, kWholeModule, {}, SEQ_LAST);
    const YieldCase& c = GetParam();
    // The flags are part of the constant images, so the case picks between two finished sequences.
    // They differ in the flag of element 0 alone.
    table[3] = c.firstFlags == SEQ_YIELD ? yielding.definition(3) : plain.definition(3);
    ASSERT_EQ(install(), kDone);
    method(kOtherWork) = noting("other");
    on(kFirst, [this, &c] {
        notes.emplace_back("first");
        // The other work is queued while the first element is still running and before its delay,
        // so it is already waiting when the sequence decides whether to go on. Posted later, it
        // would prove nothing about yielding.
        postCall(2, kOtherWork);
        ose::delay(c.firstTakes);
    });
    on(kSecond, [this] { notes.emplace_back("second"); });
    EXPECT_EQ(runSequence(3), kDone);
    EXPECT_EQ(notes, c.order);
    EXPECT_TRUE(storedCodes().empty());
}

// The first two cases enclose the time slice: after 40 ms the sequence still keeps the processor,
// after 60 ms it gives it back. The third takes no time at all, so the flag alone must cause the
// yield.
INSTANTIATE_TEST_SUITE_P(Slices, SequenceYieldTest,
                         ::testing::Values(YieldCase{"withinItsSlice", 0, 40, {"first", "second", "other"}},
                                           YieldCase{"sliceUsedUp", 0, 60, {"first", "other", "second"}},
                                           YieldCase{"yieldFlag", SEQ_YIELD, 0, {"first", "other", "second"}}),
                         [](const ::testing::TestParamInfo<YieldCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace sequence_timing_test
}  // namespace kernel::testing
