#include "receiver/device_only/device_base.h"

#include "receiver/runtime/timer_service.h"

namespace receiver {

namespace {

constexpr std::int32_t kAccepted = 0;
constexpr std::int32_t kAbove = 1;
constexpr std::int32_t kBelow = -1;
constexpr std::int32_t kBadIndex = -2;

constexpr std::int32_t checkBetween(std::int64_t value, std::int64_t lowest, std::int64_t highest) {
    if (value < lowest) return kBelow;
    return value > highest ? kAbove : kAccepted;
}

constexpr std::uint32_t kLowestListFrequency = 10'000;
constexpr std::uint32_t kHighestListFrequency = 3'000'000'000;
constexpr std::uint32_t kShortestTriggerTimer = 500;
constexpr std::uint32_t kLongestTriggerTimer = 80'000'000;
constexpr std::uint32_t kDefaultTriggerTimer = 100'000;
constexpr std::array<std::uint32_t, 3> kDefaultListFrequencies{935'200'000, 935'400'000, 935'600'000};
constexpr StatusRecord kOutOfRange{kDataOutOfRange, 0, 0};
constexpr std::uint8_t kNoMacByte = 255;

// The identification numbers of software components 0 and 3, in the form
// dddd.dddd.dd.
constexpr const char* kComponentZeroPartText = "1000.0001.02";
constexpr const char* kComponentThreePartText = "1000.0003.02";

template <std::size_t N>
bool indexWithin(std::int32_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < N;
}

}  // namespace

const CDeviceBase::Values CDeviceBase::kDefaults{
    .remoteActivity = 0,
    .functionMask = 1,
    .menuLocks = {},
    .memoryFrom = -1,
    .memoryTo = -1,
    .operatingMode = 0,
    .mscanDirection = 1,
    .fscanDirection = 1,
    .reserve = 1,
    .initiate = 0,
    .equipmentValue = 0,
    .equipmentFlag = 0,
    .equipmentMask = 0,
    .scanStatus = 0,
    .squelchStep = 1,
    .toneStep = 1,
    .mgcStep = 1,
    .rangeStep = 1,
    .audioRemoteMode = 0,
    .triggerSlope = 0,
    .triggerSource = 0,
    .dscanFirstChannel = 0,
};

CDeviceBase::CDeviceBase() : values_(kDefaults) {
    InitDefaults();
    values_.initiate = kDefaults.initiate;
}

void CDeviceBase::InitDefaults() {
    const std::int16_t initiate = values_.initiate;
    values_ = kDefaults;
    values_.initiate = initiate;
    SetTriggerTimerValue(kDefaultTriggerTimer);
    for (std::size_t i = 0; i < kDefaultListFrequencies.size(); ++i) {
        SetListFrequencyValue(kDefaultListFrequencies[i], static_cast<std::int16_t>(i));
    }
}

template <typename T>
std::int32_t CDeviceBase::keepChecked(std::int32_t answer, T& field, T value) {
    lastCheckAnswer_ = answer;
    if (answer == kAccepted) field = value;
    return answer;
}

std::int32_t CDeviceBase::SetFunctionMask(std::uint32_t mask) {
    return keepChecked(CheckFunctionMask(mask), values_.functionMask, mask);
}

std::int32_t CDeviceBase::SetMenuLockState(std::int16_t state, std::int16_t menu) {
    lastCheckAnswer_ = CheckMenuLock(state, menu);
    if (lastCheckAnswer_ != kAccepted) return lastCheckAnswer_;
    if (state == 0 && menu == 0) {
        values_.menuLocks.fill(0);
    } else {
        values_.menuLocks[static_cast<std::size_t>(menu)] = state;
    }
    return kAccepted;
}

std::int32_t CDeviceBase::SetMemoryFrom(std::int16_t channel) {
    return keepChecked(CheckMemoryRange(channel), values_.memoryFrom, channel);
}

std::int32_t CDeviceBase::SetMemoryTo(std::int16_t channel) {
    return keepChecked(CheckMemoryRange(channel), values_.memoryTo, channel);
}

std::int32_t CDeviceBase::SetModeValue(std::int16_t mode) {
    return keepChecked(CheckOperatingMode(mode), values_.operatingMode, mode);
}

std::int32_t CDeviceBase::SetMscanDirection(std::int16_t direction) {
    return keepChecked(CheckDirection(direction), values_.mscanDirection, direction);
}

std::int32_t CDeviceBase::SetFscanDirection(std::int16_t direction) {
    return keepChecked(CheckDirection(direction), values_.fscanDirection, direction);
}

std::int32_t CDeviceBase::SetReserveValue(std::int16_t value) {
    return keepChecked(CheckSwitch(value), values_.reserve, value);
}

std::int32_t CDeviceBase::SetInitiateValue(std::int16_t value) {
    return keepChecked(CheckSwitch(value), values_.initiate, value);
}

std::int32_t CDeviceBase::SetEquipmentValueField(std::int16_t value) {
    return keepChecked(checkBetween(value, 0, INT16_MAX), values_.equipmentValue, value);
}

std::int32_t CDeviceBase::SetEquipmentFlagField(std::int16_t value) {
    return keepChecked(checkBetween(value, 0, INT16_MAX), values_.equipmentFlag, value);
}

std::int32_t CDeviceBase::SetEquipmentMaskField(std::int16_t mask) {
    return keepChecked(checkBetween(mask, 0, INT16_MAX), values_.equipmentMask, mask);
}

std::int32_t CDeviceBase::SetScanStatusField(std::int16_t status) {
    return keepChecked(checkBetween(status, 0, 3), values_.scanStatus, status);
}

std::int32_t CDeviceBase::SetSquelchStepValue(std::int16_t step) {
    return keepChecked(CheckSquelchStep(step), values_.squelchStep, step);
}

std::int32_t CDeviceBase::SetToneStepValue(std::int16_t step) {
    return keepChecked(CheckToneStep(step), values_.toneStep, step);
}

std::int32_t CDeviceBase::SetMgcStepValue(std::int16_t step) {
    return keepChecked(CheckMgcStep(step), values_.mgcStep, step);
}

std::int32_t CDeviceBase::SetRangeStepValue(std::int16_t step) {
    return keepChecked(CheckRangeStep(step), values_.rangeStep, step);
}

std::int32_t CDeviceBase::SetAudioRemoteModeValue(std::int16_t mode) {
    values_.audioRemoteMode = mode;
    return kAccepted;
}

std::int32_t CDeviceBase::SetTriggerSlopeValue(std::int16_t slope) {
    values_.triggerSlope = slope;
    return kAccepted;
}

std::int32_t CDeviceBase::SetTriggerSourceValue(std::int16_t source) {
    values_.triggerSource = source;
    return kAccepted;
}

std::int32_t CDeviceBase::SetTriggerTimerValue(std::uint32_t microseconds) {
    return keepChecked(CheckTriggerTimer(microseconds), triggerTimer_, RoundToTimerResolution(microseconds));
}

std::int32_t CDeviceBase::SetListFrequencyValue(std::uint32_t hertz, std::int16_t index) {
    lastCheckAnswer_ = CheckListFrequency(hertz, index);
    if (lastCheckAnswer_ != kAccepted) return kBelow;
    listFrequencies_[static_cast<std::size_t>(index)] = hertz;
    listCount_ = static_cast<std::uint32_t>(index) + 1;
    return kAccepted;
}

std::int32_t CDeviceBase::SetListCount(std::int32_t count) {
    if (!indexWithin<kListFrequencies>(count)) return kBelow;
    listCount_ = static_cast<std::uint32_t>(count);
    return kAccepted;
}

void CDeviceBase::MarkRemoteActivity() { values_.remoteActivity = kRemoteActivityReload; }

std::int16_t CDeviceBase::CountDownRemoteActivity() {
    if (values_.remoteActivity == 0) return -1;
    return --values_.remoteActivity;
}

void CDeviceBase::UseServiceAttempt() {
    if (serviceAttempts_ > 0) --serviceAttempts_;
}

std::int32_t CDeviceBase::SetDscanFirstChannelValue(std::int16_t channel) {
    values_.dscanFirstChannel = channel;
    return kAccepted;
}

std::int32_t CDeviceBase::SetMacByte(std::uint8_t value, std::int16_t index) {
    if (!indexWithin<kMacBytes>(index)) return kBelow;
    macAddress_[static_cast<std::size_t>(index)] = value;
    return kAccepted;
}

const char* CDeviceBase::GetModulePartText(std::int32_t component) {
    if (component == 0) return kComponentZeroPartText;
    return component == 3 ? kComponentThreePartText : nullptr;
}

std::int16_t CDeviceBase::GetMenuLockState(std::int16_t menu, StatusRecord* error) const {
    if (indexWithin<kLockableMenus>(menu)) return values_.menuLocks[static_cast<std::size_t>(menu)];
    if (error != nullptr) *error = kOutOfRange;
    return 0;
}

std::uint32_t CDeviceBase::GetListFrequency(std::int16_t index, StatusRecord* error) const {
    if (indexWithin<kListFrequencies>(index)) return listFrequencies_[static_cast<std::size_t>(index)];
    if (error != nullptr) *error = kOutOfRange;
    return 0;
}

std::uint8_t CDeviceBase::GetMacByte(std::int16_t index) const {
    return indexWithin<kMacBytes>(index) ? macAddress_[static_cast<std::size_t>(index)] : kNoMacByte;
}

std::uint32_t CDeviceBase::GetMinTriggerTimer() { return RoundToTimerResolution(kShortestTriggerTimer); }

std::uint32_t CDeviceBase::GetMaxTriggerTimer() { return RoundToTimerResolution(kLongestTriggerTimer); }

std::int32_t CDeviceBase::CheckSwitch(std::int32_t value) { return checkBetween(value, 0, 1); }

std::int32_t CDeviceBase::CheckFunctionMask(std::uint32_t mask) { return checkBetween(mask, 0, 2047); }

std::int32_t CDeviceBase::CheckMenuLock(std::int32_t state, std::int32_t menu) {
    if (const std::int32_t answer = CheckSwitch(state); answer != kAccepted) return answer;
    return indexWithin<kLockableMenus>(menu) ? kAccepted : kBadIndex;
}

std::int32_t CDeviceBase::CheckMemoryRange(std::int32_t channel) { return checkBetween(channel, -5, 999); }

std::int32_t CDeviceBase::CheckOperatingMode(std::int32_t mode) { return checkBetween(mode, 0, 5); }

std::int32_t CDeviceBase::CheckDirection(std::int32_t direction) { return checkBetween(direction, 0, 1); }

std::int32_t CDeviceBase::CheckSquelchStep(std::int32_t step) { return checkBetween(step, kMinStep, kMaxStep); }

std::int32_t CDeviceBase::CheckToneStep(std::int32_t step) { return checkBetween(step, kMinStep, kMaxStep); }

std::int32_t CDeviceBase::CheckMgcStep(std::int32_t step) { return checkBetween(step, kMinStep, kMaxStep); }

std::int32_t CDeviceBase::CheckRangeStep(std::int32_t step) { return checkBetween(step, kMinStep, kMaxStep); }

std::int32_t CDeviceBase::CheckFeedMode(std::int32_t mode) { return checkBetween(mode, 0, 2); }

std::int32_t CDeviceBase::CheckTriggerTimer(std::uint32_t microseconds) {
    return checkBetween(microseconds, GetMinTriggerTimer(), GetMaxTriggerTimer());
}

std::int32_t CDeviceBase::CheckListFrequency(std::uint32_t hertz, std::int32_t index) {
    if (const std::int32_t answer = checkBetween(hertz, kLowestListFrequency, kHighestListFrequency);
        answer != kAccepted) {
        return answer;
    }
    if (index < 0) return kAbove;
    return indexWithin<kListFrequencies>(index) ? kAccepted : kBelow;
}

}  // namespace receiver
