// The registration of the receiver object's drains in the parameter
// store: the change dispatcher as the value drain of every parameter, the
// check routine as the check drain of 26 of them, and the start-up event.

#include "receiver/device/device.h"

#include <algorithm>
#include <array>

#include "paramdb/descriptors/receiver_parameters.h"
#include "paramdb/store/userbase.h"

namespace receiver {
namespace {

using kernel::argumentOf;
using paramdb::DrainClass;
using paramdb::DrainEvent;

// The parameters whose proposed front-panel values the receiver checks, in
// the order of their registration.
constexpr std::array<ReceiverParameter, 26> kCheckedParameters{
    PAR_AFC,                   PAR_BANDWIDTH_INDEX,       PAR_DEMODULATION,          PAR_FREQUENCY,
    PAR_DETECTOR,              PAR_GAIN_CONTROL_MODE,     PAR_ATTENUATOR,            PAR_TONE_STATE,
    PAR_SPEAKER,               PAR_SQUELCH_STATE,         PAR_FSCAN_RUN,             PAR_MSCAN_RUN,
    PAR_DSCAN_START,           PAR_DSCAN_STOP,            PAR_DSCAN_CENTER,          PAR_DSCAN_SPAN,
    PAR_DSCAN_RESOLUTION_AUTO, PAR_SELFTEST,              PAR_MEMORY_STORE,          PAR_MEMORY_RECALL,
    PAR_MEMORY_COMMAND,        PAR_DISPLAY_MENU,          PAR_DISPLAY_MODE,          PAR_SPAN_INDEX,
    PAR_MEASURE_TIME,          PAR_DSCAN_COUNT};

paramdb::Drain callbackDrain(paramdb::DrainCallback callback, std::int16_t parameter) {
    return {DrainClass::Callback, callback, parameter, 0};
}

}  // namespace

void CDevice::RegisterDrains() {
    for (std::int16_t p = 0; p < kReceiverParameterCount; ++p) {
        paramdb::Drain drain = callbackDrain(OnParameterChanged, p);
        paramdb::userbase_setValueDrain(p, argumentOf(&drain));
    }
    for (const ReceiverParameter p : kCheckedParameters) {
        paramdb::Drain drain = callbackDrain(CheckParameter, p);
        paramdb::userbase_setCheckDrain(p, argumentOf(&drain));
    }
}

void CDevice::RegisterStartupDrain() {
    paramdb::SystemDrainRecord drain{paramdb::SystemEventBit::startupComplete, DrainClass::Callback,
                                     OnStartupComplete};
    paramdb::userbase_setSpecialDrain(kernel::kWholeModule, argumentOf(&drain));
}

}  // namespace receiver
