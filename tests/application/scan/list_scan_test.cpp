// The list and fast-level runs on the receiver object, with a hardware
// controller that writes down what it is asked and holds each level
// request until the test answers it, and a recording trace sender.

#include "application/measurement/measurement_view.h"
#include "application/scan/list_scan.h"
#include "modules/controller/rx_hardware.h"
#include "modules/dsp/dsp_messages.h"
#include "modules/small/processor_module.h"
#include "tests/application/scan/recording_trace_sender.h"
#include "tests/application/scan/scan_fixture.h"

namespace application::scantesting {
namespace {

// Plays the hardware under a list scan and a fast-level run, so that a test decides when each
// level arrives. The hardware double logs loads, temperatures and trigger switches, remembers the
// tuned entries and merely counts level requests. withList fills the receiver's list, chooses the
// trigger and connects the scan; answer and trigger then pass messages straight to the scan's
// HandleSignal. Finished passes are read from the recording sender, and ignored triggers from the
// status reports the application heard. Timer tests also need serveFor, which lets time pass and
// expiries reach the scan.
class ListHardware final : public modules::CRxHardware {
public:
    explicit ListHardware(CallLog& log) : log_(log) {}
    void PrepareTuneList(std::int32_t count, const std::uint32_t*) override {
        log_.add("load " + std::to_string(count));
    }
    void TuneListEntry(std::int32_t entry, std::uint64_t) override { tuned.push_back(entry); }
    // In tenths of a dB, like the levels: 100 takes 10 dB off each result, so a raw 400 is sent as
    // 300.
    std::int32_t UpdateLevelCorrection() override { return 100; }
    // Nothing is answered here, so a pass stays open until the test calls answer. That is what
    // lets triggers arrive in the middle of a pass.
    void RequestLevel(receiver::CGeneric*) override { ++requested; }
    std::int32_t ReadFrontendTemperature() override { return temperature; }
    void SetTemperature(std::int32_t degrees) override { log_.add("temperature " + std::to_string(degrees)); }
    void SetTriggerSink(receiver::CGeneric* sink) override { log_.add(sink != nullptr ? "sink" : "no sink"); }
    void EnableDspTrigger(std::int32_t on) override { log_.add("dsp " + std::to_string(on)); }
    void EnableInterruptTrigger(std::int32_t on) override { log_.add("interrupt " + std::to_string(on)); }
    void EnableTimerTrigger(std::uint32_t period) override { log_.add("timer " + std::to_string(period)); }

    std::vector<std::int32_t> tuned;
    int requested = 0;
    // In thousandths of a degree, while SetTemperature gets whole degrees: 23600 is rounded to 24.
    std::int32_t temperature = 23'600;

private:
    CallLog& log_;
};

class ListScanTest : public ScanTest {
protected:
    void SetUp() override {
        ScanTest::SetUp();
        // The pointer is cleared before the factory is installed, so no test can see the sender of
        // the test before it.
        recordingSender = nullptr;
        receiver::SetRemoteControlLinks({nullptr, CreateRecordingSender, nullptr});
    }

    // The receiver's list of `count` entries and its trigger; the scan
    // attached to the receiver object's process.
    void withList(std::int32_t count, std::int16_t source, const std::function<void()>& body,
                  std::uint32_t timerUs = 1000) {
        runDevice([&] {
            // The entries lie 25 kHz apart from 100 MHz upwards. A failed assertion in here
            // returns from the lambda, so the body does not run on a half-filled list.
            for (std::int32_t i = 0; i < count; ++i) {
                ASSERT_EQ(device.SetListFrequencyValue(100'000'000 + 25'000 * static_cast<std::uint32_t>(i),
                                                       static_cast<std::int16_t>(i)),
                          0);
            }
            // The loop above writes nothing for an empty list, so its length has to be set
            // explicitly.
            if (count == 0) {
                ASSERT_EQ(device.SetListCount(0), 0);
            }
            ASSERT_EQ(device.SetTriggerSourceValue(source), 0);
            ASSERT_EQ(device.SetTriggerTimerValue(timerUs), 0);
            scan.SetReferences(device, sender, control, hardware);
            // The qualified name calls the base class's Attach itself, without virtual dispatch.
            // The scan needs the process before the body starts it, as its timer messages arrive
            // there.
            scan.receiver::CGeneric::Attach(ose::current_process());
            body();
            // Runs after bodies that have already stopped the scan too, so Stop has to bear being
            // called twice.
            scan.Stop();
        });
    }

    // The IF signal processor's answers to the requests still open; level
    // 400 + 10 x entry before the correction of 10 dB.
    void answer(int results, std::int32_t status = 0) {
        for (int i = 0; i < results; ++i) {
            // Each result is a fresh message because the scan frees what it is handed, even after
            // Stop.
            auto* result = receiver::NewMessage<modules::LevelResultMsg>();
            // The level follows the entry tuned last, so the scan must tune the next entry while
            // handling a result. Entry 0 gives 400 and entry 49 gives 890. At least one entry must
            // have been tuned before, or back() is undefined.
            result->level = 400 + 10 * hardware.tuned.back();
            result->status = status;
            scan.HandleSignal(result);
        }
    }

    void trigger() { scan.HandleSignal(receiver::NewMessage<receiver::CGenericMessage>(modules::SIG_HW_TRIGGER)); }

    int ignoredTriggers() const {
        int ignored = 0;
        for (const receiver::testing::Heard& h : application.heard) {
            // The size is tested before the first value is read, as other reports may carry fewer
            // values. Only status 33 counts as an ignored trigger.
            ignored += h.operation == "ReportStatus" && h.values.size() >= 3 && h.values[0] == 33 ? 1 : 0;
        }
        return ignored;
    }

    // What the receiver object's sender recorded (it exists once the object is initialised).
    RecordingTraceSender& sent() { return *recordingSender; }
    // Declared before the scan and so destroyed after it, because the scan is given this object to
    // work with.
    ListHardware hardware{log};
    CListScan scan;
};

TEST_F(ListScanTest, AnInternalTriggerMeasuresTheWholeListPassAfterPass) {
    withList(50, TriggerSource::internal, [&] {
        scan.Start();
        scan.Start();
        EXPECT_EQ(log.count("load 50"), 1) << "a second Start is ignored";
        EXPECT_EQ(log.count("running"), 1);
        answer(50);
        ASSERT_EQ(sent().levelLists.size(), 1u);
        const std::vector<std::int16_t>& levels = sent().levelLists[0];
        // One level for each of the 50 entries and the end mark behind them.
        ASSERT_EQ(levels.size(), 51u);
        EXPECT_EQ(levels[0], 300) << "less the signal path's correction";
        // Entry 49: 400 + 490 raw, less 100 for the correction.
        EXPECT_EQ(levels[49], 790);
        EXPECT_EQ(levels[50], kListEndMark);
        EXPECT_EQ(log.count("temperature 24"), 1) << "23.6 degrees after the pass";
        EXPECT_TRUE(scan.passActive()) << "the next pass follows at once";
        EXPECT_EQ(hardware.tuned.back(), 0);

        // A status other than 0 marks the result as having no value. The entry still takes its
        // place in the list, so the other 49 results complete the pass.
        answer(1, 5);
        answer(49);
        ASSERT_EQ(sent().levelLists.size(), 2u);
        EXPECT_EQ(sent().levelLists[1][0], kNoLevelValue) << "a result without a value";

        scan.Stop();
        EXPECT_EQ(log.count("stopped"), 1);
        const int flushes = sent().levelFlushes;
        EXPECT_GE(flushes, 1);
        // One request was still open when the scan stopped, and this is its late answer.
        answer(1);
        EXPECT_EQ(sent().levelLists.size(), 2u) << "a result after Stop is only freed";
    });
}

TEST_F(ListScanTest, TheListDatagramsAreClosedAtMostEveryFiftyMilliseconds) {
    withList(2, TriggerSource::internal, [&] {
        scan.Start();
        // Twenty results are ten passes of two entries, all handed over well within the 50 ms.
        // After the wait the first pass is past the interval and closes the datagram, and the nine
        // behind it fall into the new interval.
        answer(2 * 10);
        EXPECT_EQ(sent().levelLists.size(), 10u) << "each pass is handed over at once";
        EXPECT_EQ(sent().levelFlushes, 0);
        serveFor(51'000);
        answer(2 * 10);
        EXPECT_EQ(sent().levelFlushes, 1);
    });
}

TEST_F(ListScanTest, AnExternalTriggerDuringAPassIsReportedAsIgnoredOnce) {
    withList(3, TriggerSource::external, [&] {
        scan.Start();
        EXPECT_EQ(log.count("sink"), 1);
        EXPECT_EQ(hardware.requested, 0) << "waits for a trigger";
        // The first trigger starts the pass; the next two meet it still open and are reported. The
        // trigger after the three answers finds no pass and is accepted, so the count stays at 2.
        trigger();
        trigger();
        trigger();
        EXPECT_EQ(ignoredTriggers(), 2);
        answer(3);
        EXPECT_EQ(sent().levelLists.size(), 1u);
        EXPECT_FALSE(scan.passActive()) << "no pass without a trigger";
        trigger();
        EXPECT_TRUE(scan.passActive());
        EXPECT_EQ(ignoredTriggers(), 2);
        scan.Stop();
        EXPECT_EQ(log.count("no sink"), 1);
    });
}

TEST_F(ListScanTest, ATimerShorterThanAPassStartsTheNextPassAtItsFirstExpiryAfterIt) {
    withList(3, TriggerSource::timer, [&] {
        scan.Start();
        EXPECT_NE(scan.timer(), receiver::kNoTimer);
        // The expiry at 1 ms starts the pass, and those at 2 and 3 ms are ignored. Stopping at 3.7
        // ms keeps clear of an expiry, so the pass can be finished before the one at 4 ms, which
        // the next wait takes in.
        serveFor(3'700);  // expiries at about 1, 2 and 3 ms
        EXPECT_TRUE(scan.passActive());
        EXPECT_EQ(ignoredTriggers(), 2);
        answer(3);
        EXPECT_FALSE(scan.passActive());
        serveFor(1'000);
        EXPECT_TRUE(scan.passActive());
        EXPECT_EQ(ignoredTriggers(), 2);
        scan.Stop();
        EXPECT_EQ(scan.timer(), receiver::kNoTimer);
        // Long enough for about three more expiries if the timer were still running.
        serveFor(3'000);
        EXPECT_EQ(ignoredTriggers(), 2) << "the cancelled timer triggers nothing";
    }, 1000);
}

// An empty list has nothing to tune: each trigger yields the end mark
// alone, and an internal trigger yields it once instead of for ever.
TEST_F(ListScanTest, AnEmptyListSendsTheEndMarkAloneAndTunesNothing) {
    withList(0, TriggerSource::internal, [&] {
        scan.Start();
        ASSERT_EQ(sent().levelLists.size(), 1u);
        EXPECT_EQ(sent().levelLists[0], std::vector<std::int16_t>{kListEndMark});
        EXPECT_TRUE(hardware.tuned.empty());
        EXPECT_FALSE(scan.passActive());
    });
}

TEST_F(ListScanTest, AnEmptyListAnswersEachExternalTriggerWithTheEndMarkAndTunesNothing) {
    withList(0, TriggerSource::external, [&] {
        scan.Start();
        // An empty pass is over within the trigger itself, so the second trigger finds none open
        // and is answered instead of ignored.
        trigger();
        trigger();
        EXPECT_EQ(sent().levelLists.size(), 2u);
        EXPECT_EQ(ignoredTriggers(), 0);
        EXPECT_TRUE(hardware.tuned.empty());
    });
}

// The log entries expected when the trigger of this source is switched on and off.
struct FastLevelCase {
    std::int16_t source;
    const char* on;
    const char* off;
};

// Each trigger source in its own test: the framework process runs once a test.
class FastLevelRunTest : public ListScanTest, public ::testing::WithParamInterface<FastLevelCase> {};

TEST_P(FastLevelRunTest, TheFastLevelRunSwitchesTheTriggerOfItsSourceOnAndOff) {
    const FastLevelCase& c = GetParam();
    withList(1, c.source, [&] {
        CFastLevelScan fast;
        fast.SetReferences(device, control, hardware);
        fast.Start();
        fast.Start();
        EXPECT_TRUE(fast.IsRunning());
        fast.Stop();
        fast.Stop();
        // Exactly five calls show that the second Start and the second Stop did nothing. The flush
        // comes before the trigger is switched off, and stopped is reported last.
        EXPECT_EQ(log.calls, (std::vector<std::string>{"running", c.on, "flush", c.off, "stopped"})) << c.source;
    }, 2000);
}

INSTANTIATE_TEST_SUITE_P(Sources, FastLevelRunTest,
                         ::testing::Values(FastLevelCase{TriggerSource::internal, "dsp 1", "dsp 0"},
                                           FastLevelCase{TriggerSource::external, "interrupt 1", "interrupt 0"},
                                           // 2000 us are kept as the timer's whole ticks
                                           FastLevelCase{TriggerSource::timer, "timer 1986", "timer 0"}));

}  // namespace
}  // namespace application::scantesting
