// The getters that read more than a value: the markers the parameter store
// keeps beside the scan hold times (stop control off), the measurement
// time (default average time) and the span index, the infinite mark of the
// dwell times and the infinite count of the scans; and two questions the
// receiver object answers from its own members.

#include "paramdb/store/userbase.h"
#include "receiver/device/device.h"

namespace receiver {

namespace {

constexpr std::int16_t kMarkerCode = 4;
constexpr std::int16_t kInfiniteDwellCode = 3;
constexpr std::int32_t kDefaultAverageTimeUs = 200'000;
// The attribute byte that marks a value not available.
constexpr std::int16_t kNotAvailableCode = 1;

}  // namespace

std::int16_t CDevice::readAttributeCode(std::int16_t parameter, void* value, std::uint16_t bytes) const {
    std::int16_t code = 0;
    if (inOwnerProcess()) {
        std::uint8_t attribute = 0;
        paramdb::ValueDescriptor read{0, 1, &attribute, static_cast<std::uint8_t*>(value), bytes, 0};
        paramdb::userbase_getValue(parameter, kernel::argumentOf(&read));
        if (const std::optional<std::int16_t> mapped = AttributeCodeOf(attribute)) code = *mapped;
        return code;
    }
    auto* request = NewMessage<CGetValueRequest>(static_cast<std::uint32_t>(parameter), value, bytes, std::int16_t{0},
                                                 std::int16_t{1}, &code);
    const_cast<CDevice*>(this)->Call(request);
    DeleteMessage(request);
    return code;
}

std::int32_t CDevice::markerSwitchOf(std::int16_t parameter) const {
    std::int32_t value = 0;
    return readAttributeCode(parameter, &value, static_cast<std::uint16_t>(GetElementSize(parameter))) == kMarkerCode
               ? 0
               : 1;
}

std::int32_t CDevice::GetSpanFlag() const { return markerSwitchOf(PAR_SPAN_INDEX); }
std::int32_t CDevice::GetFscanControl() const { return markerSwitchOf(PAR_FSCAN_HOLD_TIME); }
std::int32_t CDevice::GetMscanControl() const { return markerSwitchOf(PAR_MSCAN_HOLD_TIME); }
std::int32_t CDevice::GetMeasureTimeFlag() const { return markerSwitchOf(PAR_MEASURE_TIME); }

std::int32_t CDevice::GetTestLimitsValid() const {
    std::int16_t limits[2] = {};
    return readAttributeCode(PAR_TEST_LIMITS, limits, sizeof limits[0]) == kNotAvailableCode ? 0 : 1;
}

// The default average time while the measurement time carries its marker.
std::int32_t CDevice::GetAverageTime() const {
    return GetMeasureTimeFlag() == 0 ? kDefaultAverageTimeUs : GetMeasureTime();
}

std::int32_t CDevice::countWithFlag(std::int16_t parameter, std::uint8_t* infinite) const {
    const auto count = readValue<std::int16_t>(parameter);
    if (infinite != nullptr) *infinite = count == kInfiniteCount ? 1 : 0;
    return count;
}

std::int32_t CDevice::GetFscanCount(std::uint8_t* infinite) const { return countWithFlag(PAR_FSCAN_COUNT, infinite); }
std::int32_t CDevice::GetMscanCount(std::uint8_t* infinite) const { return countWithFlag(PAR_MSCAN_COUNT, infinite); }
std::int32_t CDevice::GetDscanCount(std::uint8_t* infinite) const { return countWithFlag(PAR_DSCAN_COUNT, infinite); }

std::int32_t CDevice::dwellWithFlag(std::int16_t parameter, std::uint8_t* infinite) const {
    std::int16_t dwell = 0;
    const std::int16_t code = readAttributeCode(parameter, &dwell, sizeof dwell);
    if (infinite != nullptr) *infinite = code == kInfiniteDwellCode ? 1 : 0;
    return dwell;
}

std::int32_t CDevice::GetFscanDwell(std::uint8_t* infinite) const { return dwellWithFlag(PAR_FSCAN_DWELL, infinite); }
std::int32_t CDevice::GetMscanDwell(std::uint8_t* infinite) const { return dwellWithFlag(PAR_MSCAN_DWELL, infinite); }

std::int32_t CDevice::IsModeBusy() const { return modeControl_.IsRemoteScreen(); }

std::int32_t CDevice::IsMenuLocked(std::int16_t menu, StatusRecord* status) const {
    return GetMenuLockState(menu, status);
}

StatusRecord* CopyStatusRecord(StatusRecord* destination, const StatusRecord& source) {
    if (destination != nullptr) *destination = source;
    return destination;
}

}  // namespace receiver
