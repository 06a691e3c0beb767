#pragma once
// The Extension's link with the front-panel controller under test: the
// Parameter module (its requests recorded, not sent to the store) with the
// parameters the link reads and writes installed, and the front-panel
// driver with the simulated controller at the far end of its line; the
// controller's answers and events, which the driver queues, are handed to
// the Extension as the Translator would.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "extension/core/state.h"
#include "extension/extension.h"
#include "kernel/drivers/frontpanel_driver.h"
#include "modules/board/board_access.h"
#include "modules/board/cpld.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "platform/board/front_panel/front_panel_port.h"
#include "platform/board/simulated_board.h"
#include "tests/kernel/frontpanel_driver_start.h"
#include "tests/paramdb/screen_parameter_fixture.h"

namespace extension::testing {

// The controller's reset line is on the board's programmable logic.
class ControllerLinkTest : public paramdb::testing::ScreenParameterTest {
protected:
    ControllerLinkTest() {
        modules::AttachBoard(board_.bus(), board_.core());
        modules::CpldControlShadow = 0;
    }
    ~ControllerLinkTest() override { modules::DetachBoard(); }

    // The settings' parameters, with the value each is installed with.
    static constexpr std::array<std::pair<std::int16_t, std::int16_t>, 10> kInstalled{{
        {PAR_PASSWORD_STATE, 1},
        {PAR_MENU_AUTO_RETURN, 1},
        {PAR_AUDIO_VOLUME, 50},
        {PAR_SPEAKER, 1},
        {PAR_AUDIO_BALANCE, 0},
        {PAR_KNOB_PROGRESSION, 5},
        {PAR_KEYCLICK, 1},
        {PAR_ILLUMINATION, 3},
        {PAR_ILLUMINATION_OFF_TIME, 2},
        {PAR_BEEPER, 1},
    }};

    // Runs `body` in the framework process with the parameters installed
    // and the front-panel link running, or the driver answering for the
    // controller when it emulates it.
    void inStartedInterface(const std::function<void()>& body,
                            const kernel::FrontpanelEmulation* emulation = nullptr) {
        inFrameworkProcess([&] {
            resetExtensionState();
            for (const auto& [parameter, value] : kInstalled) {
                const auto word = static_cast<std::uint16_t>(value);
                installFromStore(parameter, 3, -6, 1,
                                 {static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)});
            }
            installFromStore(PAR_REMOTE_INTERFACE, 3, -6, 1, {0, 0});
            installVersionTexts();
            paramdb::testing::RecordingPort::requests.clear();
            kernel::testing::startFrontpanelDriver(port, emulation);
            if (!HasFatalFailure()) {
                kernel::testing::frontpanelTicks(2);
                body();
            }
        });
    }

    // The store answers a text parameter one element a part.
    void installVersionTexts() {
        using paramdb::testing::RecordingPort;
        ASSERT_EQ(paramdb::parameter_install(PAR_SOFTWARE_VERSIONS, kernel::argumentOf(&installOrder)),
                  kernel::kAnswerFollows);
        const kernel::Instance machine = RecordingPort::requests.back().head.instance;
        const std::vector<std::uint8_t> empty(30, 0);
        for (std::uint16_t element = 0; element < 5; ++element) {
            const std::uint16_t flags = element < 4 ? paramdb::kMoreFollow : 0;
            ASSERT_EQ(installAnswer(machine, {flags, PAR_SOFTWARE_VERSIONS, 4, -6, 0, element, 30, empty}), 0);
        }
        ASSERT_EQ(paramdb::parameter_status(PAR_SOFTWARE_VERSIONS), -1);
    }

    // Hands the answer waiting in queue 5 to its target; -1 when none waits.
    static kernel::Result deliverAnswer() {
        using namespace kernel;
        QueueEntry entry = 0;
        if (queue_accept(5, argumentOf(&entry)) != kHandedBack) return -1;
        const CallMessage& call = callMessageAt(entry);
        EXPECT_EQ(call.callIdentifier, (CallIdentifier{kExtensionModule, 46}));
        const Result result = extension_receiveFplAnswer(call.instance, callArgument(entry));
        ram_free(kWholeModule, entry);
        return result;
    }

    // Lets the link carry what is queued for as many driver ticks, handing
    // every answer and controller event on; the results of the answers (those
    // of the events are kept in eventResults).
    std::vector<kernel::Result> runLink(int ticks) {
        std::vector<kernel::Result> results;
        for (int i = 0; i < ticks; ++i) {
            kernel::testing::frontpanelTicks(1);
            for (kernel::Result r = deliverAnswer(); r != -1; r = deliverAnswer()) results.push_back(r);
            for (kernel::Result r = deliverEvent(); r != -1; r = deliverEvent()) eventResults.push_back(r);
        }
        return results;
    }

    // Hands the controller event waiting in queue 4 to the Extension (or
    // frees it unless keepEvents); -1 when none waits.
    kernel::Result deliverEvent() const {
        using namespace kernel;
        QueueEntry entry = 0;
        if (queue_accept(4, argumentOf(&entry)) != kHandedBack) return -1;
        const CallMessage& call = callMessageAt(entry);
        EXPECT_EQ(call.callIdentifier, (CallIdentifier{kExtensionModule, 45}));
        const Result result = keepEvents ? extension_receiveFplEvent(call.instance, callArgument(entry)) : kDone;
        ram_free(kWholeModule, entry);
        return result;
    }

    // The codes of the frames the controller took, the link's own
    // (configuration, polls) left out.
    std::vector<std::uint8_t> sentCommands() const {
        std::vector<std::uint8_t> codes;
        for (const auto& frame : port.controller.acceptedFrames()) {
            if (frame.code != 0x80 && frame.code != 37) codes.push_back(frame.code);
        }
        return codes;
    }

    // The frames of command `code` the controller took, as {code, payload}.
    std::vector<std::vector<std::uint8_t>> framesOf(std::uint8_t code) const {
        std::vector<std::vector<std::uint8_t>> frames;
        for (const auto& frame : port.controller.acceptedFrames()) {
            if (frame.code == code) frames.push_back(frame.payload);
        }
        return frames;
    }

    static std::int16_t screenValue(kernel::Instance parameter, std::uint16_t element = 0) {
        std::int16_t value = -1;
        kernel::ParameterReadAccess read{3, kernel::kNone, element, sizeof value, 0, 0, 0, &value};
        EXPECT_EQ(paramdb::parameter_getValue(parameter, kernel::argumentOf(&read)), kernel::kHandedBack);
        return value;
    }

    board::SimulatedBoard board_;
    board::FrontPanelPort port{board_.smcUart()};
    std::vector<kernel::Result> eventResults;
    bool keepEvents = true;  // false: the controller's events are dropped
};

}  // namespace extension::testing
