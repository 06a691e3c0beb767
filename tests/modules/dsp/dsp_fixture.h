#pragma once
// A board with both signal processors fitted (the IF section's at host
// register 0x38, the panorama's at 0x18) and a signal scene, brought up as
// the firmware does it: the test body runs in a receiver process after
// InitBoardHardware, in fast virtual time, and must leave no message
// behind.

#include <functional>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "modules/analog/settle_timer.h"
#include "modules/board/board_startup.h"
#include "modules/cpm_dsp/cpm_dsp.h"
#include "modules/dsp/dsp_host.h"
#include "modules/dsp/dsp_messages.h"
#include "receiver/runtime/generic.h"
#include "receiver/runtime/timer_service.h"
#include "platform/board/dsp/signal_scene.h"

namespace modules::testing {

// An object of the receiver's process that keeps a copy of every result
// posted to it.
class ResultSink final : public receiver::CGeneric {
public:
    ResultSink() { Attach(ose::current_process()); }

    std::int32_t HandleSignal(receiver::CGenericMessage* message) override {
        ose::Signal* signal = receiver::signalOf(message);
        switch (receiver::messageNumberOf(message->signalNumber)) {
            case SIG_LEVEL_RESULT:
                if (ose::sigsize(&signal) >= sizeof(ExtendedLevelResultMsg)) {
                    extended.push_back(*static_cast<ExtendedLevelResultMsg*>(message));
                } else {
                    levels.push_back(*static_cast<LevelResultMsg*>(message));
                }
                break;
            case SIG_TRACE_DATA: traces.push_back(*static_cast<TraceDataMsg*>(message)); break;
            case SIG_PANORAMA_DATA: spectra.push_back(*static_cast<PanoramaDataMsg*>(message)); break;
            case SIG_DDC_RESULT: results.push_back(static_cast<DdcResultMsg*>(message)->value); break;
            default: break;
        }
        return CGeneric::HandleSignal(message);
    }

    std::vector<LevelResultMsg> levels;
    std::vector<ExtendedLevelResultMsg> extended;
    std::vector<TraceDataMsg> traces;
    std::vector<PanoramaDataMsg> spectra;
    std::vector<std::uint32_t> results;
};

// Serves the messages that reach the calling process for `milliseconds`
// of virtual time.
inline void serveMessages(ose::OSTIME milliseconds) {
    const std::uint64_t end = ose::host::now_us() + std::uint64_t{milliseconds} * 1000;
    for (std::uint64_t now = ose::host::now_us(); now < end; now = ose::host::now_us()) {
        ose::Signal* signal = ose::receive_w_tmo(static_cast<ose::OSTIME>((end - now + 999) / 1000), ose::any_signal);
        if (signal != nullptr) receiver::DispatchSignal(signal);
    }
}

class DspTest : public BoardTest {
protected:
    explicit DspTest(const std::string& scene = "noise -20 dBuV in 1 kHz") {
        board_.signalPath().setScene(board::readScene(scene));
        board_.fitProcessor(0x38);
        board_.fitProcessor(0x18);
        ConstructHardwareObjects();
        publishShadow();
        DspModuleList = {};
        CpmDspState = {};
        WaitSignalCounter = 0;
    }
    ~DspTest() override { DestructHardwareObjects(); }

    board::SignalProcessor& ifProcessor() { return *board_.processorAt(0x38); }
    board::SignalProcessor& panoramaProcessor() { return *board_.processorAt(0x18); }

    // Runs `body` in the receiver's process once the board is up.
    void inReceiver(std::function<void()> body) {
        const ose::PROCESS process = ose::create_process(
            ose::ProcessType::prioritized, "receiver",
            [this, body] {
                InitBoardHardware();
                timers_.InitTimeServer();
                receiver::PublishTimerDriver(&timers_);
                body();
                ose::host::request_exit(0);
            },
            65536, 4);
        ose::start(process);
        const ose::host::RunResult result = kernel_.run();
        EXPECT_EQ(result.outcome, ose::host::RunOutcome::exit_requested) << result.report;
        EXPECT_EQ(ose::host::buffer_leak_report(), "");
    }

    receiver::TimerDriver timers_{board_.bus()};

    // Registers the module as the probe would and starts it.
    static void start(CModule& module) {
        module.registry = &Hardware().registry;
        module.Start();
    }
};

}  // namespace modules::testing
