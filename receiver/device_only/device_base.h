#pragma once
// The device-only state: settings that exist only while the receiver runs
// and belong to the receiver object itself rather than to the parameter
// store (the operating mode, the memory range of memory commands, scan
// directions, the step sizes of the remote control's UP/DOWN commands,
// the list scan's trigger and frequency list, the menu locks, the LAN
// hardware address, and a few flags other components set).
//
// CDeviceBase is the base of the receiver object CDevice. Its setters
// check the value; a setter with a check keeps its answer as the last
// check answer (0 accepted, 1 above, -1 below, -2 a bad index) and keeps
// the value only when it was accepted. Only the receiver object's process
// changes the state, through the receiver object's operations; getters
// read single fields and may be called from any process.

#include <array>
#include <cstdint>

#include "receiver/device_only/test_point_list.h"
#include "receiver/listener/receiver_listener.h"

namespace receiver {

inline constexpr std::size_t kLockableMenus = 7;
inline constexpr std::size_t kListFrequencies = 50;
inline constexpr std::size_t kMacBytes = 6;

class CDeviceBase : public CReceiverListener {
public:
    CDeviceBase();

    // Puts every setting back to its default, except the initiate value.
    void InitDefaults();
    // Called when the receiver object becomes the current one; nothing to
    // start here.
    void OnBecomeCurrent() {}

    // ---- Setters, in slot order after the 202 interface operations ----
    virtual std::int32_t SetFunctionMask(std::uint32_t mask);
    // Unlocking menu 0 unlocks every menu.
    virtual std::int32_t SetMenuLockState(std::int16_t state, std::int16_t menu);
    virtual std::int32_t SetMemoryFrom(std::int16_t channel);
    virtual std::int32_t SetMemoryTo(std::int16_t channel);
    virtual std::int32_t SetModeValue(std::int16_t mode);
    virtual std::int32_t SetMscanDirection(std::int16_t direction);
    virtual std::int32_t SetFscanDirection(std::int16_t direction);
    virtual std::int32_t SetReserveValue(std::int16_t value);
    virtual std::int32_t SetInitiateValue(std::int16_t value);
    virtual std::int32_t SetEquipmentValueField(std::int16_t value);
    virtual std::int32_t SetEquipmentFlagField(std::int16_t value);
    virtual std::int32_t SetEquipmentMaskField(std::int16_t mask);
    virtual std::int32_t SetScanStatusField(std::int16_t status);
    virtual std::int32_t SetSquelchStepValue(std::int16_t step);
    virtual std::int32_t SetToneStepValue(std::int16_t step);
    virtual std::int32_t SetMgcStepValue(std::int16_t step);
    virtual std::int32_t SetRangeStepValue(std::int16_t step);
    virtual std::int32_t SetAudioRemoteModeValue(std::int16_t mode);
    virtual std::int32_t SetTriggerSlopeValue(std::int16_t slope);
    virtual std::int32_t SetTriggerSourceValue(std::int16_t source);
    // Keeps the time rounded to the internal timer's resolution.
    virtual std::int32_t SetTriggerTimerValue(std::uint32_t microseconds);
    // Writing index i makes the list end there (count i + 1). Answers -1
    // for any refusal; the last check answer tells which.
    virtual std::int32_t SetListFrequencyValue(std::uint32_t hertz, std::int16_t index);
    // Answers -1 for a count outside 0..49 without touching the last
    // check answer.
    virtual std::int32_t SetListCount(std::int32_t count);
    // Keeps the front panel's remote indicator on for the next 10 refresh
    // periods.
    virtual void MarkRemoteActivity();
    virtual std::int32_t SetDscanFirstChannelValue(std::int16_t channel);
    // Answers -1 for an index outside 0..5 without touching the last
    // check answer.
    virtual std::int32_t SetMacByte(std::uint8_t value, std::int16_t index);

    // ---- Getters ----
    static constexpr std::uint32_t GetReferenceFrequency() { return 10'000'000; }
    // The identification number of software component 0 or 3; null for
    // any other component.
    static const char* GetModulePartText(std::int32_t component);
    std::uint32_t GetFunctionMask() const { return values_.functionMask; }
    // A menu outside 0..6 writes {35, 0, 0} into the error record when
    // one is given and reads as unlocked.
    std::int16_t GetMenuLockState(std::int16_t menu, StatusRecord* error) const;
    std::int16_t GetMemoryRangeFrom() const { return values_.memoryFrom; }
    std::int16_t GetMemoryRangeTo() const { return values_.memoryTo; }
    std::int16_t GetOperatingMode() const { return values_.operatingMode; }
    std::int16_t GetMscanDirection() const { return values_.mscanDirection; }
    std::int16_t GetFscanDirection() const { return values_.fscanDirection; }
    std::int16_t GetEquipmentValue() const { return values_.equipmentValue; }
    std::int16_t GetEquipmentFlag() const { return values_.equipmentFlag; }
    std::int16_t GetEquipmentMask() const { return values_.equipmentMask; }
    std::int16_t GetScanStatus() const { return values_.scanStatus; }
    std::int16_t GetSquelchStep() const { return values_.squelchStep; }
    std::int16_t GetToneStep() const { return values_.toneStep; }
    std::int16_t GetMgcStep() const { return values_.mgcStep; }
    std::int16_t GetRangeStep() const { return values_.rangeStep; }
    std::int16_t GetAudioRemoteMode() const { return values_.audioRemoteMode; }
    std::int16_t GetTriggerSource() const { return values_.triggerSource; }
    std::int16_t GetTriggerSlope() const { return values_.triggerSlope; }
    std::uint32_t GetTriggerTimer() const { return triggerTimer_; }
    // An index outside 0..49 writes {35, 0, 0} into the error record when
    // one is given and reads 0.
    std::uint32_t GetListFrequency(std::int16_t index, StatusRecord* error) const;
    std::uint32_t GetListCount() const { return listCount_; }
    std::int16_t GetDscanFirstChannel() const { return values_.dscanFirstChannel; }
    // 255 for an index outside 0..5.
    std::uint8_t GetMacByte(std::int16_t index) const;
    std::int32_t GetLastCheckAnswer() const { return lastCheckAnswer_; }
    // The test points of the fitted module of a type (CollectTestPoints).
    static void GetTestPointList(TestPointInfo& list, std::uint32_t moduleType) {
        CollectTestPoints(list, moduleType);
    }
    // The service access code entries left.
    std::int16_t GetServiceAttempts() const { return serviceAttempts_; }
    // A wrong service access code uses up one attempt; the count never
    // goes below 0 and nothing raises it again until the receiver restarts.
    void UseServiceAttempt();
    // Service access, which the remote control's service commands need to
    // write the modules' identification memories: opened by the right
    // service access code while attempts are left, closed again by Lock.
    // Unlock answers whether this right code opened it: never once the
    // attempts are used up.
    bool IsServiceAccessUnlocked() const { return serviceUnlocked_; }
    bool UnlockServiceAccess() {
        if (serviceAttempts_ <= 0) return false;
        serviceUnlocked_ = true;
        return true;
    }
    void LockServiceAccess() { serviceUnlocked_ = false; }
    // Counts the remote activity down by one refresh period; answers the
    // count left, or -1 when it had run out already.
    std::int16_t CountDownRemoteActivity();

    // ---- Limits the remote control reports for MIN and MAX ----
    static constexpr std::int16_t GetMinSquelchStep() { return kMinStep; }
    static constexpr std::int16_t GetMaxSquelchStep() { return kMaxStep; }
    static constexpr std::int16_t GetMinToneStep() { return kMinStep; }
    static constexpr std::int16_t GetMaxToneStep() { return kMaxStep; }
    static constexpr std::int16_t GetMinMgcStep() { return kMinStep; }
    static constexpr std::int16_t GetMaxMgcStep() { return kMaxStep; }
    static constexpr std::int16_t GetMinRangeStep() { return kMinStep; }
    static constexpr std::int16_t GetMaxRangeStep() { return kMaxStep; }
    static std::uint32_t GetMinTriggerTimer();
    static std::uint32_t GetMaxTriggerTimer();
    static constexpr std::uint32_t GetMinListCount() { return 1; }
    static constexpr std::uint32_t GetMaxListCount() { return kListFrequencies; }

    // ---- Range predicates: 0 inside, 1 above, -1 below, -2 bad index ----
    static std::int32_t CheckSwitch(std::int32_t value);
    static std::int32_t CheckFunctionMask(std::uint32_t mask);
    // The state is checked before the menu.
    static std::int32_t CheckMenuLock(std::int32_t state, std::int32_t menu);
    static std::int32_t CheckMemoryRange(std::int32_t channel);
    static std::int32_t CheckOperatingMode(std::int32_t mode);
    static std::int32_t CheckDirection(std::int32_t direction);
    static std::int32_t CheckSquelchStep(std::int32_t step);
    static std::int32_t CheckToneStep(std::int32_t step);
    static std::int32_t CheckMgcStep(std::int32_t step);
    static std::int32_t CheckRangeStep(std::int32_t step);
    static std::int32_t CheckFeedMode(std::int32_t mode);
    static std::int32_t CheckTriggerTimer(std::uint32_t microseconds);
    // 1 for a frequency above or a negative index; -1 for a frequency
    // below or an index of 50 or more.
    static std::int32_t CheckListFrequency(std::uint32_t hertz, std::int32_t index);

private:
    static constexpr std::int16_t kMinStep = 1;
    static constexpr std::int16_t kMaxStep = 10;
    static constexpr std::int16_t kRemoteActivityReload = 10;

    struct Values {
        std::int16_t remoteActivity;
        std::uint32_t functionMask;
        std::array<std::int16_t, kLockableMenus> menuLocks;
        std::int16_t memoryFrom;
        std::int16_t memoryTo;
        std::int16_t operatingMode;
        std::int16_t mscanDirection;
        std::int16_t fscanDirection;
        std::int16_t reserve;
        std::int16_t initiate;
        std::int16_t equipmentValue;
        std::int16_t equipmentFlag;
        std::int16_t equipmentMask;
        std::int16_t scanStatus;
        std::int16_t squelchStep;
        std::int16_t toneStep;
        std::int16_t mgcStep;
        std::int16_t rangeStep;
        std::int16_t audioRemoteMode;
        std::int16_t triggerSlope;
        std::int16_t triggerSource;
        std::int16_t dscanFirstChannel;
    };
    static const Values kDefaults;

    // Keeps the check's answer; stores the value when it is 0.
    template <typename T>
    std::int32_t keepChecked(std::int32_t answer, T& field, T value);

    Values values_{};
    std::int32_t lastCheckAnswer_ = 0;
    std::int16_t serviceAttempts_ = 3;
    bool serviceUnlocked_ = false;
    std::uint32_t triggerTimer_ = 0;
    std::array<std::uint32_t, kListFrequencies> listFrequencies_{};
    std::uint32_t listCount_ = kListFrequencies;
    std::array<std::uint8_t, kMacBytes> macAddress_{};
};

}  // namespace receiver
