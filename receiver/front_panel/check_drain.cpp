// The check routine of 26 parameters: before the parameter store takes a
// value proposed on the front panel, the receiver object puts it into a
// trial request record and asks the receiver application whether the
// receiver can take it now (a running scan, the fitted modules, the
// operating mode). The store keeps the proposed value, or the current one
// with a notice text that tells the user why.

#include <algorithm>
#include <array>
#include <cstring>

#include "paramdb/store/userbase.h"
#include "receiver/device/device.h"
#include "receiver/device/device_utilities.h"
#include "receiver/listener/listener_table.h"

namespace receiver {

namespace {

constexpr std::uint8_t kMarkerAttribute = 16;
constexpr std::uint16_t kRefusedClass = 2;
constexpr std::uint16_t kRefusedCode = 5;
constexpr std::uint32_t kStopRun = 2;
constexpr std::uint32_t kPurgeRange = 2;
constexpr std::int16_t kToChannel = 5;
constexpr std::int16_t kCurrentChannel = -1;

bool isThirtyTwoBit(std::int16_t parameter) {
    switch (parameter) {
        case PAR_FREQUENCY:
        case PAR_DSCAN_START:
        case PAR_DSCAN_STOP:
        case PAR_DSCAN_CENTER:
        case PAR_DSCAN_SPAN:
        case PAR_MEASURE_TIME:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::int16_t CDevice::CheckParameter(std::int16_t parameter, const paramdb::DrainEvent* event) {
    CDevice* device = CurrentDevice();
    if (device == nullptr) {
        const paramdb::DrainResult accepted{event->kind, event->first, event->last, 0, event->elementSize,
                                            event->value, nullptr,     0,           0, 0};
        return paramdb::userbase_sendResult(parameter, kernel::argumentOf(&accepted));
    }
    return device->checkProposedValue(parameter, *event);
}

// The digital scan keeps at least its minimum span: a start proposed above
// the stop moves the stop up (at most to the top frequency), a stop below
// the start moves the start down (at least to the lowest frequency).
void CDevice::putProposedValue(std::int16_t parameter, std::uint32_t value) {
    const auto value16 = static_cast<std::int16_t>(value);
    switch (parameter) {
        case PAR_DSCAN_COUNT:
            checkRequest_.SetDscanCount(value16);
            break;
        case PAR_FSCAN_RUN:
        case PAR_MSCAN_RUN:
            if (value != kStopRun) checkRequest_.SetInitiate(1);
            break;
        case PAR_DSCAN_START: {
            const std::uint64_t lowestStop = std::uint64_t{value} + GetMinDscanSpan();
            if (lowestStop > GetDscanStop()) {
                SetDscanStop(static_cast<std::uint32_t>(std::min<std::uint64_t>(lowestStop, GetMaxFrequency())), this);
            }
            checkRequest_.SetDscanStart(value);
            break;
        }
        case PAR_DSCAN_STOP: {
            const std::int64_t highestStart = std::int64_t{value} - GetMinDscanSpan();
            if (highestStart < static_cast<std::int64_t>(GetDscanStart())) {
                SetDscanStart(static_cast<std::uint32_t>(std::max<std::int64_t>(highestStart, GetMinFrequency())), this);
            }
            checkRequest_.SetDscanStop(value);
            break;
        }
        case PAR_MEMORY_COMMAND:
            if (value == kPurgeRange) {
                checkRequest_.SetMemoryRangeFrom(kCurrentChannel);
                checkRequest_.SetMemoryRangeTo(static_cast<std::int16_t>(GetMemoryChannel()));
                checkRequest_.SetValue(kPurgeRange, PAR_MEMORY_COMMAND);
            }
            break;
        case PAR_MEMORY_RECALL:
            checkRequest_.SetMemoryRangeFrom(value16);
            checkRequest_.SetMemoryRangeTo(kCurrentChannel);
            checkRequest_.SetValue(kToChannel, PAR_MEMORY_COMMAND);
            break;
        case PAR_MEMORY_STORE:
            checkRequest_.SetMemoryRangeFrom(kCurrentChannel);
            checkRequest_.SetMemoryRangeTo(value16);
            checkRequest_.SetValue(kToChannel, PAR_MEMORY_COMMAND);
            break;
        default:
            checkRequest_.SetValue(value, parameter);
            break;
    }
}

std::int16_t CDevice::checkProposedValue(std::int16_t parameter, const paramdb::DrainEvent& event) {
    const std::uint16_t bytes = isThirtyTwoBit(parameter) ? 4 : 2;
    std::uint32_t proposed = 0;
    if (bytes == 4) {
        std::memcpy(&proposed, event.value, bytes);
    } else {
        std::int16_t value16 = 0;
        std::memcpy(&value16, event.value, bytes);
        proposed = static_cast<std::uint16_t>(value16);
    }
    checkRequest_.Begin(this);
    putProposedValue(parameter, proposed);
    StatusRecord status{};
    if (CReceiverListener* main = GetListenerTable().slots[0]; main != nullptr) {
        status = static_cast<ApplicationListener*>(main)->CheckRequest(checkRequest_);
    }

    std::array<std::uint8_t, 4> answered{};
    std::memcpy(answered.data(), event.value, bytes);
    std::uint8_t attribute = 0;
    std::uint16_t resultClass = 0;
    std::uint16_t resultCode = 0;
    if (status.errorIndex == 0) {
        if (parameter == PAR_DEMODULATION) {
            SwitchTuningContext(*this, GetDemodulation(), static_cast<std::int16_t>(proposed));
        }
    } else {
        if (parameter != PAR_MEMORY_STORE && parameter != PAR_MEMORY_RECALL) {
            readElement(parameter, 0, answered.data(), bytes);
        }
        if (parameter == PAR_MEASURE_TIME && GetMeasureTimeFlag() == 0) attribute = kMarkerAttribute;
        resultClass = kRefusedClass;
        resultCode = kRefusedCode;
        SetNoticeText(StatusMessageText(status).data(), this);
    }
    const paramdb::DrainResult answer{event.kind, event.first, event.last, attribute,  bytes,
                                      answered.data(), nullptr, resultClass, resultCode, 0};
    return paramdb::userbase_sendResult(parameter, kernel::argumentOf(&answer));
}

}  // namespace receiver
