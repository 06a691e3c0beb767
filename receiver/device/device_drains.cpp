// The parameter store's drains into the receiver object, as far as they
// are built: a front-panel change is read from the store and goes no
// further, and every proposed value is accepted as it stands. The change
// dispatcher and the check routine come with their own work.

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

// One element of any parameter: the longest is a 40-character text.
constexpr std::uint16_t kValueBufferBytes = 40;
std::array<std::uint8_t, kValueBufferBytes> changedValue{};

paramdb::Drain callbackDrain(paramdb::DrainCallback callback, std::int16_t parameter) {
    return {DrainClass::Callback, callback, parameter, 0};
}

// The store checks the size against the parameter's element size, so an
// element longer than the buffer is refused rather than copied.
kernel::Result readChangedElement(std::int16_t parameter, std::uint16_t element, std::uint16_t elementSize) {
    paramdb::ValueDescriptor read{element, 1, nullptr, changedValue.data(),
                                  std::min(elementSize, kValueBufferBytes), 0};
    return paramdb::userbase_getValue(parameter, argumentOf(&read));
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

std::int16_t CDevice::OnParameterChanged(std::int16_t parameter, const DrainEvent* event) {
    for (std::uint32_t e = event->first; e <= event->last; ++e) {
        const kernel::Result read = readChangedElement(parameter, static_cast<std::uint16_t>(e), event->elementSize);
        if (read != kernel::kHandedBack) return read;
    }
    return kernel::kHandedBack;
}

std::int16_t CDevice::CheckParameter(std::int16_t parameter, const DrainEvent* event) {
    const paramdb::DrainResult accepted{event->kind, event->first,  event->last, 0, event->elementSize,
                                        event->value, nullptr,       0,           0, 0};
    return paramdb::userbase_sendResult(parameter, argumentOf(&accepted));
}

}  // namespace receiver
