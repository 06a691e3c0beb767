#pragma once
// The two measurement runs that a trigger drives instead of the scan
// controller's state machine.
//
// CListScan (operating mode LIST): on every trigger it measures the level
// at each frequency of the receiver's frequency list and hands the levels,
// closed by the end mark 2000, to the level-list datagrams. The trigger is
// the receiver's trigger source: INTernal runs pass after pass, EXTernal is
// the hardware trigger input (SIG_HW_TRIGGER), TIMer a periodic timer. A
// trigger during a pass is not queued: it is reported as "Trigger ignored".
// The datagrams are closed at most every 50 ms however fast passes follow.
//
// CFastLevelScan (operating mode FASTLEVCW): switches the IF signal
// processor's own triggered level measurement on and off; the application
// sends the collected levels at each tick and, when the run stops, what is
// left.

#include <array>
#include <cstdint>

#include "application/base/interval_record.h"
#include "receiver/runtime/generic.h"
#include "receiver/runtime/timer_service.h"

namespace receiver {
class CDevice;
class CReceiverListener;
}  // namespace receiver

namespace modules {
class CRxHardware;
}

namespace application {

class ApplicationControl;

inline constexpr ose::SIGSELECT SIG_LIST_SCAN_TIMER = 0x1C0000;
inline constexpr std::int32_t kMaxListEntries = 50;
inline constexpr std::int16_t kListEndMark = 2000;

namespace TriggerSource {
inline constexpr std::int16_t internal = 0;
inline constexpr std::int16_t external = 1;
inline constexpr std::int16_t timer = 2;
}  // namespace TriggerSource

class CListScan : public receiver::CGeneric {
public:
    CListScan();
    void SetReferences(receiver::CDevice& device, receiver::CReceiverListener& application,
                       ApplicationControl& control, modules::CRxHardware& hardware);

    virtual void Start();
    virtual void Stop();
    std::int32_t HandleSignal(receiver::CGenericMessage* message) override;

    bool IsIdle() const { return !running_; }
    bool passActive() const { return passActive_; }
    // The levels of the pass under way (earlier entries) or last ended.
    std::int16_t level(std::int32_t entry) const { return levels_[static_cast<std::size_t>(entry)]; }
    receiver::TimerHandle timer() const { return timer_; }

private:
    void StartPass();
    void MeasureEntry();
    void OnLevel(const receiver::CGenericMessage& message);
    void EndPass();
    void OnTrigger();

    receiver::CDevice* device_ = nullptr;
    receiver::CReceiverListener* application_ = nullptr;
    ApplicationControl* control_ = nullptr;
    modules::CRxHardware* hardware_ = nullptr;
    bool running_ = false;
    bool passActive_ = false;
    std::array<std::uint32_t, kMaxListEntries> frequencies_{};
    std::array<std::int16_t, kMaxListEntries + 1> levels_{};
    std::int32_t index_ = 0;
    std::int32_t count_ = 0;
    IntervalRecord flushGate_;
    std::int16_t triggerSource_ = TriggerSource::internal;
    receiver::TimerHandle timer_ = receiver::kNoTimer;
};

class CFastLevelScan {
public:
    virtual ~CFastLevelScan() = default;
    void SetReferences(receiver::CDevice& device, ApplicationControl& control, modules::CRxHardware& hardware);
    virtual void Start();
    virtual void Stop();
    bool IsRunning() const { return running_; }

private:
    void SwitchTrigger(bool on);

    receiver::CDevice* device_ = nullptr;
    ApplicationControl* control_ = nullptr;
    modules::CRxHardware* hardware_ = nullptr;
    bool running_ = false;
    std::int16_t triggerSource_ = TriggerSource::internal;
};

}  // namespace application
