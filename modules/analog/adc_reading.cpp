/*
 * Reads a channel twice through the base class's own read, since a frontend's override calls this
 * helper and would recurse.
 */
#include "modules/analog/adc_reading.h"

namespace modules {

std::uint16_t ReadSettledAdcChannel(CModuleAdc& module, std::int32_t device, std::int32_t channel) {
    module.CModuleAdc::ReadAdcChannel(device, channel);
    return module.CModuleAdc::ReadAdcChannel(device, channel);
}

}  // namespace modules
