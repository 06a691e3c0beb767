#pragma once
// The base of the analog IF modules (IF SECTION, IF PANORAMA): a signal
// module whose devices lie in a window of byte-bus device numbers, with the
// monitor ADC at window + 8 (a 12-bit reading in bits 15 to 4) and an
// initialisation device at window + 9. Its temperature starts at -40 °C.

#include <cstdint>

#include "modules/base/signal_module.h"

namespace modules {

class CIfModule : public CSignalModule {
public:
    static constexpr std::uint32_t kNoWindow = 0xFFFFFFFF;

    CIfModule() { temperature = -40; }

    std::int32_t ReadTestPoint(std::int32_t channel) override;
    // Stores the base and initialises the devices.
    virtual void SetWindowBase(std::uint32_t base);
    // Three transfers to window + 9 at 1.6 MHz; answers 0.
    virtual std::int32_t InitDevices();

    std::uint32_t windowBase = kNoWindow;

protected:
    // Whether the module's test point on `channel` is out of its limits.
    bool TestPointFailing(std::int32_t channel) const {
        const CTestPoint* point = TestPointOnChannel(channel);
        return point != nullptr && point->state != TestState::within;
    }
    std::int32_t WindowDevice(std::uint32_t place) const { return static_cast<std::int32_t>(windowBase + place); }
};

}  // namespace modules
