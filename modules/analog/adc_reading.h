#pragma once
// The frontends' monitor ADCs are read with two conversions of the same
// channel, 50 us apart; the first settles the converter on the channel and
// the second is kept.

#include <cstdint>

#include "modules/base/signal_module.h"

namespace modules {

std::uint16_t ReadSettledAdcChannel(CModuleAdc& module, std::int32_t device, std::int32_t channel);

}  // namespace modules
