#pragma once
// The scans on the receiver object of a running parameter store, with a
// measurement view and an application that write down what they are
// asked, and the internal timer service. Levels are handed to the scan as
// the view would; virtual time passes while the process serves its
// messages (the scans' timer expiries among them).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "application/measurement/measurement_sink.h"
#include "application/scan/application_control.h"
#include "application/scan/scan_base.h"
#include "receiver/runtime/generic.h"
#include "tests/receiver/device/device_fixture.h"

namespace application::scantesting {

inline constexpr ose::SIGSELECT kTimeMark = 0x1D0001;

// The calls the scans make of the view and the application, in order.
struct CallLog {
    std::vector<std::string> calls;
    void add(const std::string& call) { calls.push_back(call); }
    int count(const std::string& call) const {
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }
};

class LoggingView final : public CMeasurementSink {
public:
    explicit LoggingView(CallLog& log) : log_(log) {}
    void StartMeasurement() override {
        log_.add("start");
        if (onStart) onStart();
    }
    void ReportResult(std::int16_t present) override { log_.add(present != 0 ? "present" : "absent"); }
    void StopMeasurement() override { log_.add("stop"); }
    void ReportEndMarks() override { log_.add("cycle end"); }
    void PublishLevel() override { log_.add("publish"); }
    std::function<void()> onStart;

private:
    CallLog& log_;
};

class LoggingControl final : public ApplicationControl {
public:
    explicit LoggingControl(CallLog& log) : log_(log) {}
    void RefreshMeasurement() override { log_.add("refresh"); }
    void RestartMeasurement() override { log_.add("restart"); }
    void UpdateAfc() override { log_.add("afc"); }
    void UpdateAttenuator() override { log_.add("attenuator"); }
    void UpdateSquelchGate() override { log_.add("gate"); }
    void UpdateSquelchLine() override { log_.add("line"); }
    void OnScanSignal() override { log_.add("held"); }
    void OnScanRunning() override { log_.add("running"); }
    void OnScanStopped() override { log_.add("stopped"); }
    void FlushFastLevelResults() override { log_.add("flush"); }

private:
    CallLog& log_;
};

// The application as the scans' sender: it writes down the settings the
// scans tune into it (the hardware is not there).
using TunedApplication = receiver::testing::Recording<receiver::EmptyListener>;

class ScanTest : public receiver::testing::DeviceTest {
protected:
    // Attaches the scan to the receiver object's process with the logging
    // view and application.
    void attach(CScanBase& scan) {
        scan.SetReferences(device, sender, control, view);
        scan.receiver::CGeneric::Attach(ose::current_process());
    }

    // Serves the process's messages for `microseconds` of virtual time.
    void serveFor(std::uint32_t microseconds) {
        receiver::TimerHandle mark = receiver::kNoTimer;
        ASSERT_EQ(receiver::StartTimerSignal(driver, &mark, microseconds, false, ose::current_process(), kTimeMark), 0u);
        for (;;) {
            ose::Signal* signal = ose::receive(ose::any_signal);
            if (signal->sig_no == kTimeMark) {
                ose::free_buf(&signal);
                return;
            }
            receiver::DispatchSignal(signal);
        }
    }

    // How often the application in the listener table heard `operation`,
    // and the values it heard last.
    int heardCount(const std::string& operation) const {
        int count = 0;
        for (const receiver::testing::Heard& h : application.heard) count += h.operation == operation ? 1 : 0;
        return count;
    }
    std::vector<std::int64_t> lastHeard(const std::string& operation) const {
        for (auto h = application.heard.rbegin(); h != application.heard.rend(); ++h) {
            if (h->operation == operation) return h->values;
        }
        return {};
    }

    CallLog log;
    LoggingView view{log};
    LoggingControl control{log};
    TunedApplication sender;
};

}  // namespace application::scantesting
