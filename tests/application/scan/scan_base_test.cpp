// The scan controller's state machine as tables of event sequences, run
// against a variant whose steps never end (or end when told) and the
// logging view and application: dwell, hold, stop control, the squelch
// poll, Continue, Stop, stale timer expiries, and a timer service with no
// free timer.

#include <vector>

#include "application/scan/scan_states.h"
#include "tests/application/scan/scan_fixture.h"

namespace application::scantesting {
namespace scan_base_test {

// Drives a scan through scripted events and checks the state it is in after each one. Every table
// case gets a new ScriptedScan; the events reach it as direct calls, as squelch changes on the
// device, or as timer expiries served while virtual time passes. Begin and NextStep count their
// calls, which shows whether the scan started afresh or stepped on. The later tests write out
// single runs by hand, where the call log, the reports to the sender or the timer service matter.
constexpr std::int32_t kInfinite = -1;

// play gives squelch, threshold and measureMode to the device. The dwell, the hold and stopControl
// reach the scan through ScriptedScan::Begin, so a change to them counts from the next Begin.
struct ScanSettings {
    std::int16_t squelch = 1;
    std::int16_t threshold = 50;  // dBuV
    std::int32_t dwellMs = 0;     // kInfinite: infinite
    std::int32_t holdMs = 0;
    std::int32_t stopControl = 0;
    std::int16_t measureMode = MeasureMode::continuous;
};

// A run whose steps go on until `stepsLeft` runs out.
class ScriptedScan final : public CScanBase {
public:
    bool Begin() override {
        ++begins;
        ReloadSquelch();
        // An infinite dwell travels as a time of 0 with the flag 1, so the -1 of kInfinite is not
        // passed on as a time; a dwell of 100 ms travels as 100 with the flag 0.
        TakeTimes(settings.holdMs, settings.stopControl, settings.dwellMs == kInfinite ? 0 : settings.dwellMs,
                  settings.dwellMs == kInfinite ? 1 : 0);
        // False sends Start straight back to idle. Begin itself uses up no step.
        return stepsLeft > 0;
    }
    bool NextStep() override {
        ++nextSteps;
        ReloadSquelch();
        // Decremented before the test: from 2 the answer is true with 1 left, from 1 it is false.
        // The default of 1000 outlasts every case in the table.
        return --stepsLeft > 0;
    }
    // Continue from idle turns on this answer: true leads to Begin, false to NextStep.
    bool IsRestartNeeded() override { return restartNeeded; }

    ScanSettings settings;
    int stepsLeft = 1000;
    bool restartNeeded = false;
    int begins = 0;
    int nextSteps = 0;
};

// The handle of a timer that is no longer the scan's: the one before the
// present, or the last one seen once the timer is gone.
struct StaleHandle {
    // Takes the timer the scan has after an event. Only a handle other than the last one seen
    // moves the history on, so seeing the same running timer again, or none, leaves previous
    // alone.
    void see(receiver::TimerHandle handle) {
        present = handle;
        if (handle == receiver::kNoTimer || handle == seen) return;
        previous = seen;
        seen = handle;
    }
    // After timers A, none and B were seen, the answer is A while B runs and B once that is gone
    // too. It is kNoTimer as long as no earlier timer was seen.
    receiver::TimerHandle stale() const { return present != receiver::kNoTimer ? previous : seen; }
    receiver::TimerHandle present = receiver::kNoTimer;
    receiver::TimerHandle seen = receiver::kNoTimer;
    receiver::TimerHandle previous = receiver::kNoTimer;
};

enum class Act { start, resume, stop, level, open, wait, staleDwell, staleHold };

// value is the level for level, 0 or 1 for open and milliseconds for wait; the other acts ignore
// it. stateAfter is 0 for idle, 1 for scanning, 2 for staying on a signal and 3 for the hold after
// the signal was lost.
struct Step {
    Act act;
    std::int32_t value;
    std::uint8_t stateAfter;
};

// begins and nextSteps are totals over the whole case, compared after its last step.
struct Case {
    const char* name;
    ScanSettings settings;
    std::vector<Step> steps;
    int begins;
    int nextSteps;
};

class ScanBaseTest : public ScanTest {
protected:
    void play(const Case& c) {
        SCOPED_TRACE(c.name);
        ScriptedScan scan;
        scan.settings = c.settings;
        attach(scan);
        // All four device settings are written for every case, because the cases share one device
        // and an earlier one may have left its squelch closed.
        device.SetSquelchState(c.settings.squelch, &sender);
        device.SetSquelchThreshold(c.settings.threshold, &sender);
        device.SetMeasureMode(c.settings.measureMode, &sender);
        device.SetSquelchOpen(1, &sender);
        StaleHandle dwell;
        StaleHandle hold;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            switch (step.act) {
                case Act::start: scan.Start(); break;
                case Act::resume: scan.Continue(); break;
                case Act::stop: scan.Stop(); break;
                case Act::level: scan.OnLevel(step.value); break;
                case Act::open: device.SetSquelchOpen(static_cast<std::int16_t>(step.value), &sender); break;
                // serveFor takes microseconds, so 11 ms becomes 11000. The scan's timer expiries
                // are dispatched during this call, which is why a dwell or hold runs out in a wait
                // step.
                case Act::wait: serveFor(static_cast<std::uint32_t>(step.value) * 1000); break;
                // The handle is what marks this expiry as old. In the table's dwell case the scan
                // must stay on the signal for another 99 ms and leave it within the next 2, so the
                // running dwell is neither cut short nor begun again.
                case Act::staleDwell:
                    scan.Post(receiver::NewMessage<receiver::TimerExpiry>(SIG_SCAN_TIMER1, dwell.stale()));
                    break;
                case Act::staleHold:
                    scan.Post(receiver::NewMessage<receiver::TimerExpiry>(SIG_SCAN_TIMER2, hold.stale()));
                    break;
            }
            // Looked up once the event is handled, so a timer that starts and ends within one wait
            // is not recorded.
            dwell.see(scan.dwellTimer());
            hold.see(scan.holdTimer());
            EXPECT_EQ(scan.state(), step.stateAfter) << "after step " << i;
        }
        EXPECT_EQ(scan.begins, c.begins);
        EXPECT_EQ(scan.nextSteps, c.nextSteps);
        // The scan is a local of this call, so its run is ended before it goes and before the next
        // case attaches its own.
        scan.Stop();
    }
};

// Levels in 0.1 dBuV; the squelch threshold 50 dBuV is 500.
const std::vector<Case> kCases = {
    {"squelch off, dwell 0: every step present, none held",
     {.squelch = 0},
     {{Act::start, 0, 1}, {Act::level, 100, 1}, {Act::level, 900, 1}},
     1, 2},
    {"squelch off, dwell 30 ms: every step held for the dwell",
     {.squelch = 0, .dwellMs = 30},
     {{Act::start, 0, 1}, {Act::level, 100, 2}, {Act::wait, 29, 2}, {Act::wait, 2, 1}},
     1, 1},
    {"level below the threshold steps on, at the threshold holds",
     {.dwellMs = 100},
     {{Act::start, 0, 1}, {Act::level, 499, 1}, {Act::level, 500, 2}, {Act::wait, 101, 1}},
     1, 2},
    {"infinite dwell without stop control holds until Continue",
     {.dwellMs = kInfinite},
     {{Act::start, 0, 1}, {Act::level, 600, 2}, {Act::open, 0, 2}, {Act::wait, 1000, 2}, {Act::resume, 0, 1}},
     1, 1},
    {"stop control, hold 0: a lost signal steps on at the next poll",
     {.dwellMs = kInfinite, .stopControl = 1},
     {{Act::start, 0, 1}, {Act::level, 600, 2}, {Act::wait, 50, 2}, {Act::open, 0, 2}, {Act::wait, 11, 1}},
     1, 1},
    {"stop control, hold 50 ms: the signal back within the hold returns to it",
     {.dwellMs = kInfinite, .holdMs = 50, .stopControl = 1},
     {{Act::start, 0, 1},
      {Act::level, 600, 2},
      {Act::open, 0, 2},
      {Act::wait, 11, 3},
      {Act::open, 1, 3},
      {Act::wait, 11, 2},
      {Act::wait, 100, 2},
      {Act::staleHold, 0, 2}},
     1, 0},
    {"stop control, hold 50 ms: the signal gone for the hold steps on",
     {.dwellMs = kInfinite, .holdMs = 50, .stopControl = 1},
     {{Act::start, 0, 1}, {Act::level, 600, 2}, {Act::open, 0, 2}, {Act::wait, 11, 3}, {Act::wait, 50, 1}},
     1, 1},
    {"the dwell ending while holding steps on like the hold's end",
     {.dwellMs = 30, .holdMs = 1000, .stopControl = 1},
     {{Act::start, 0, 1}, {Act::level, 600, 2}, {Act::open, 0, 2}, {Act::wait, 11, 3}, {Act::wait, 20, 1}},
     1, 1},
    {"periodic measurement: a level in the hold with the squelch open returns to the signal",
     {.dwellMs = kInfinite, .holdMs = 500, .stopControl = 1, .measureMode = MeasureMode::periodic},
     {{Act::start, 0, 1}, {Act::level, 600, 2}, {Act::open, 0, 2}, {Act::level, 300, 3}, {Act::open, 1, 3},
      {Act::level, 600, 2}},
     1, 0},
    {"Start while scanning and Stop while idle are ignored",
     {},
     {{Act::stop, 0, 0}, {Act::start, 0, 1}, {Act::start, 0, 1}, {Act::stop, 0, 0}},
     1, 0},
    {"a stale dwell expiry changes nothing",
     {.dwellMs = 100},
     {{Act::start, 0, 1}, {Act::level, 600, 2}, {Act::resume, 0, 1}, {Act::level, 600, 2}, {Act::staleDwell, 0, 2},
      {Act::wait, 99, 2}, {Act::wait, 2, 1}},
     1, 2},
    {"Start on a signal begins anew; Stop on a signal stops",
     {.dwellMs = 100},
     {{Act::start, 0, 1}, {Act::level, 600, 2}, {Act::start, 0, 1}, {Act::level, 600, 2}, {Act::stop, 0, 0},
      {Act::wait, 200, 0}},
     2, 0},
};

TEST_F(ScanBaseTest, EventSequencesMoveTheScanAsTheStateTableSays) {
    runDevice([&] {
        for (const Case& c : kCases) play(c);
    });
}

TEST_F(ScanBaseTest, ContinueStartsAfreshWhenTheVariantAsksForItAndStepsOnOtherwise) {
    runDevice([&] {
        ScriptedScan scan;
        scan.settings.squelch = 0;
        attach(scan);
        device.SetSquelchState(0, &sender);
        scan.restartNeeded = true;
        // The scan was never started, so this continues from idle; with restartNeeded set it goes
        // through Begin and takes no step.
        scan.Continue();
        EXPECT_EQ(scan.begins, 1);
        EXPECT_EQ(scan.nextSteps, 0);
        scan.Stop();
        scan.restartNeeded = false;
        scan.Continue();
        // Still the 1 of the first run: the second Continue went to NextStep without a Begin.
        EXPECT_EQ(scan.begins, 1);
        EXPECT_EQ(scan.nextSteps, 1);
        EXPECT_EQ(scan.state(), ScanState::scanning);
        scan.Stop();
    });
}

// The run's end: stopped, with the trace flushed; a run with nothing to
// scan stops at once.
TEST_F(ScanBaseTest, ARunWithoutStepsReportsStoppedAtOnce) {
    runDevice([&] {
        ScriptedScan scan;
        scan.stepsLeft = 0;
        attach(scan);
        scan.Start();
        EXPECT_EQ(scan.state(), ScanState::idle);
        // The whole log is compared, so this also shows that no measurement was started.
        EXPECT_EQ(log.calls, (std::vector<std::string>{"stopped"}));
        EXPECT_EQ(heardCount("FlushTrace"), 1);
    });
}

// Each judged step goes to the view and the receiver object: the level
// published, the result reported with its present flag, the step and its
// flags with the step index and frequency.
TEST_F(ScanBaseTest, AStepIsPublishedAndReportedWithItsPresentFlag) {
    runDevice([&] {
        ScriptedScan scan;
        attach(scan);
        device.SetSquelchState(1, &sender);
        device.SetSquelchThreshold(50, &sender);
        scan.Start();
        // Whatever Start logged is dropped, so that the log holds the calls of the one step below.
        log.calls.clear();
        // 400 is 40 dBuV, below the threshold of 50 dBuV, so the step is absent and the scan moves
        // on; the last call logged starts the next measurement.
        scan.OnLevel(400);
        EXPECT_EQ(log.calls, (std::vector<std::string>{"publish", "absent", "running", "start"}));
        EXPECT_EQ(lastHeard("ReportScanStep"), (std::vector<std::int64_t>{0}));
        EXPECT_EQ(lastHeard("ReportScanFlags"),
                  (std::vector<std::int64_t>{0, static_cast<std::int64_t>(device.GetFrequency()), 0}));
        scan.ReportCycleEnd();
        EXPECT_EQ(log.calls.back(), "cycle end");
        // The third value marks the end of a cycle: 0 after a step, 1 here.
        EXPECT_EQ(lastHeard("ReportScanFlags"), (std::vector<std::int64_t>{0, 0, 1}));
        scan.Stop();
    });
}

// With every internal timer taken, a signal still ends: the scan steps on
// as with a dwell of 0 instead of waiting for a dwell that never ends.
TEST_F(ScanBaseTest, WithoutAFreeTimerAPresentStepDoesNotHoldTheScanForEver) {
    runDevice([&] {
        std::vector<receiver::TimerHandle> taken;
        receiver::TimerHandle handle = receiver::kNoTimer;
        // Takes timers until the service refuses one with a nonzero answer. Each is set to 60 s,
        // and no time is served here, so none comes free before the scan asks for its dwell.
        while (receiver::StartTimerSignal(driver, &handle, 60'000'000, false, ose::current_process(), kTimeMark) == 0) {
            taken.push_back(handle);
        }
        ScriptedScan scan;
        scan.settings.dwellMs = 100;
        attach(scan);
        device.SetSquelchState(0, &sender);
        scan.Start();
        // The squelch is off, so this step is present and would be held for 100 ms. Without a
        // timer for that, the scan must step on within this very call, as no messages are served
        // before the checks.
        scan.OnLevel(600);
        EXPECT_EQ(scan.state(), ScanState::scanning);
        EXPECT_EQ(scan.nextSteps, 1);
        for (receiver::TimerHandle held : taken) receiver::CancelTimer(driver, held);
        scan.Stop();
    });
}

}  // namespace scan_base_test
}  // namespace application::scantesting
