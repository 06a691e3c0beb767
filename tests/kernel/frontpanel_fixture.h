#pragma once
// The front-panel driver on its serial channel, with the SMC UART and the
// simulated front-panel controller at the far end of the line.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "kernel/drivers/frontpanel_driver.h"
#include "platform/board/front_panel/front_panel_port.h"
#include "tests/kernel/driver_fixture.h"
#include "tests/kernel/frontpanel_driver_start.h"

namespace kernel::testing {

inline FrontpanelRequest frontpanelRequest(std::uint16_t code, FrontpanelAnswerTarget target = kNoFrontpanelAnswer,
                                           const std::vector<std::uint8_t>& payload = {}) {
    FrontpanelRequest built{code, target, {}};
    std::copy(payload.begin(), payload.end(), built.payload.begin());
    return built;
}

inline Result inctl(FrontpanelRequest built) { return frontpanel_inctlDriver(0, argumentOf(&built)); }

inline Result inctl(std::uint16_t code, FrontpanelAnswerTarget target = kNoFrontpanelAnswer,
                    const std::vector<std::uint8_t>& payload = {}) {
    return inctl(frontpanelRequest(code, target, payload));
}

class FrontpanelTest : public DriverTest {
protected:
    // Starts the link and waits until the controller has its configuration.
    void startConfigured() {
        startFrontpanelDriver(port);
        frontpanelTicks(2);
        ASSERT_EQ(controller().acceptedFrames().size(), 1u);
    }

    board::FrontPanelController& controller() { return port.controller; }

    std::vector<std::uint8_t> heardSince(std::size_t start) const {
        const std::vector<std::uint8_t>& heard = port.controller.bytesHeard();
        return {heard.begin() + static_cast<std::ptrdiff_t>(std::min(start, heard.size())), heard.end()};
    }

    board::FrontPanelPort port{board::standaloneProcessor().smc1};
};

}  // namespace kernel::testing
