// The measurement view in the booted firmware: results without a value,
// results that arrive while nothing was started, trace blocks whose count
// is not to be trusted, and a level taken while the automatic attenuator
// switched, which is measured once more.

#include <vector>

#include "application/measurement/measurement_view.h"
#include "modules/controller/rx_hardware.h"
#include "modules/dsp/dsp_messages.h"
#include "modules/dsp/if_section.h"
#include "tests/application/app/receiver_app_fixture.h"

namespace application::testing {
namespace measurement_view_test {

// A scan that writes down the levels and trace blocks the view hands it.
class ListeningScan final : public CScanBase {
public:
    // Refuses to begin, step or restart, so the scan has no influence on the measurement and just
    // records what it is given.
    bool Begin() override { return false; }
    bool NextStep() override { return false; }
    bool IsRestartNeeded() override { return false; }
    void OnLevel(std::int32_t level) override { levels.push_back(level); }
    // The view passes the block untyped. Its count is noted as it arrives here, after any cut the
    // view has made.
    void OnTrace(const void* block) override {
        counts.push_back(static_cast<const modules::TraceDataMsg*>(block)->count);
    }
    std::vector<std::int32_t> levels;
    std::vector<std::int32_t> counts;
};

// The application's measurement control, but the automatic attenuator
// switches once, at the first look.
class SwitchingControl final : public ApplicationControl {
public:
    explicit SwitchingControl(receiver::CDevice& device) : device_(device) {}
    void RefreshMeasurement() override {}
    void RestartMeasurement() override {}
    void UpdateAfc() override {}
    // Switches the attenuator during the first call and afterwards just counts. A view that looked
    // again after the repeat would show up as a second look.
    void UpdateAttenuator() override {
        if (++looks == 1) device_.SetAttenuatorActive(1, nullptr);
    }
    void UpdateSquelchGate() override {}
    void UpdateSquelchLine() override {}
    void OnScanSignal() override {}
    void OnScanRunning() override {}
    void OnScanStopped() override {}
    void FlushFastLevelResults() override {}
    int looks = 0;

private:
    receiver::CDevice& device_;
};

// Carries a plausible level of 450 together with a failed status, so the test shows that the
// status decides and not the number.
modules::LevelResultMsg* noValueResult() {
    auto* result = receiver::NewMessage<modules::LevelResultMsg>();
    result->level = 450;
    result->status = modules::IfDspStatus::levelFailed;
    return result;
}

// The count is taken as given, even beyond the capacity, because the test needs blocks that claim
// too much. A nonzero end flag marks the last block of a segment.
modules::TraceDataMsg* traceBlock(std::int32_t count, std::uint8_t last) {
    auto* block = receiver::NewMessage<modules::TraceDataMsg>();
    block->count = count;
    block->capacity = static_cast<std::int32_t>(modules::kTraceValues);
    block->endFlag = last;
    return block;
}

using MeasurementViewTest = ReceiverAppTest;

TEST_F(MeasurementViewTest, UnexpectedOrValuelessResultsAndUntrustedTraceCountsAreHandledSafely) {
    inApplication([](CReceiverApp& app, receiver::CDevice& device) {
        CMeasurementView& view = *app.measurementView();
        ListeningScan scan;
        view.SetScan(&scan);

        // The view is idle here, so the result has no measurement to belong to.
        view.Post(noValueResult());
        EXPECT_TRUE(scan.levels.empty()) << "nothing was started: the result reaches no scan";
        EXPECT_EQ(view.level(), kNoLevelValue);
        EXPECT_EQ(view.offset(), 0);
        EXPECT_EQ(view.fieldStrength(), kNoFieldStrength);
        // A nonzero status first, so that the 0 expected after publishing must have been written
        // by PublishLevel.
        device.SetFieldStrengthStatus(2, nullptr);
        view.PublishLevel();
        EXPECT_EQ(device.GetLevel(), kNoLevelValue);
        EXPECT_EQ(device.GetFieldStrengthStatus(), 0);

        // Mode 3 with a sweep speed makes StartMeasurement sweep, the state in which trace blocks
        // are expected.
        device.SetOperatingMode(3, &app);
        device.SetDscanSpeed(1, &app);
        view.StartMeasurement();
        ASSERT_EQ(view.state(), ViewState::sweeping);
        view.Post(traceBlock(0, 0));
        // The last block claims 5000 values and reaches the scan with 900. Its end flag also
        // delivers one level and returns the view to idle.
        view.Post(traceBlock(5000, 1));
        EXPECT_EQ(scan.counts, (std::vector<std::int32_t>{0, 900})) << "a count of 0 still arrives; 5000 is cut";
        EXPECT_EQ(scan.levels.size(), 1u) << "the segment's last block ends the measurement";
        EXPECT_EQ(view.state(), ViewState::idle);
        // The scan lives on this function's stack while the view belongs to the application, so it
        // must be detached before the function ends.
        view.SetScan(nullptr);
        device.SetOperatingMode(0, &app);
    });
}

TEST_F(MeasurementViewTest, ALevelTakenWhileTheAttenuatorSwitchesIsMeasuredOnceMore) {
    inApplication([](CReceiverApp& app, receiver::CDevice& device) {
        SwitchingControl control(device);
        // A view of its own, because the application's view is not wired to the switching control.
        // It gets its references and is attached to the current process before it measures.
        CMeasurementView view;
        view.SetReferences(device, app, control, app, *app.hardware());
        view.receiver::CGeneric::Attach(ose::current_process());
        ListeningScan scan;
        view.SetScan(&scan);
        // Off at the start, so that the control's switch is a real change of state.
        device.SetAttenuatorActive(0, nullptr);
        modules::CDspIfSection& dsp = *app.hardware()->dspIfSection();
        // Noted before the start; the difference afterwards tells how many commands the
        // measurement took.
        const std::uint32_t commands = dsp.sequence;
        view.StartMeasurement();
        EXPECT_EQ(control.looks, 1) << "the second level is judged as it is";
        // Two measurements but one level: the one taken during the switch is dropped.
        EXPECT_EQ(scan.levels.size(), 1u);
        // With this selector bit set a single measurement takes two commands instead of one.
        const std::uint32_t perMeasurement = (view.Selector() & 0x2) != 0 ? 2 : 1;
        // The sequence number wraps at 256, so 256 is added before the subtraction: from 255 to 1
        // gives (1 + 256 - 255) % 256 = 2.
        EXPECT_EQ((dsp.sequence + 256 - commands) % 256, 2 * perMeasurement) << "measured twice";
        EXPECT_NEAR(scan.levels.front(), 632, 15) << "the default scene's carrier at 100 MHz";
        device.SetAttenuatorActive(0, nullptr);
    });
}

}  // namespace measurement_view_test
}  // namespace application::testing
