#pragma once
// The common controller of every measurement run that steps the receiver
// and judges each measured level against the squelch: the frequency,
// memory and digital scans and the CW measurement. Four states (idle,
// scanning, holding on a signal, holding after the signal went), driven by
// seven events; what a step is, is the variants' business (Begin, NextStep,
// IsRestartNeeded). The measurement view performs the measurements and
// hands each level back through OnLevel; the controller reports every
// judged step to the receiver object and tells the application when the
// run runs, holds or stops.
//
// Three internal timers: the dwell on a signal, the hold after it went,
// and the 10 ms look at the squelch while holding in continuous
// measurement. An expiry whose handle is no longer the timer's (it was
// cancelled or started again meanwhile) is only freed.

#include <cstdint>

#include "receiver/runtime/generic.h"
#include "receiver/runtime/timer_service.h"

namespace receiver {
class CDevice;
class CReceiverListener;
}  // namespace receiver

namespace application {

class ApplicationControl;
class CMeasurementSink;

inline constexpr ose::SIGSELECT SIG_SCAN_TIMER1 = 0x160001;  // dwell
inline constexpr ose::SIGSELECT SIG_SCAN_TIMER2 = 0x160002;  // hold
inline constexpr ose::SIGSELECT SIG_SCAN_TIMER3 = 0x160003;  // squelch poll

namespace ScanState {
inline constexpr std::uint8_t idle = 0;
inline constexpr std::uint8_t scanning = 1;
inline constexpr std::uint8_t signal = 2;
inline constexpr std::uint8_t hold = 3;
}  // namespace ScanState

namespace ScanEvent {
inline constexpr std::int32_t start = 0;
inline constexpr std::int32_t resume = 1;
inline constexpr std::int32_t stop = 2;
inline constexpr std::int32_t level = 3;
inline constexpr std::int32_t holdExpired = 4;
inline constexpr std::int32_t dwellExpired = 5;
inline constexpr std::int32_t squelchPoll = 6;
}  // namespace ScanEvent

inline constexpr std::uint32_t kSquelchPollUs = 10'000;

class CScanBase : public receiver::CGeneric {
public:
    // The references are set once, before the first run.
    void SetReferences(receiver::CDevice& device, receiver::CReceiverListener& application,
                       ApplicationControl& control, CMeasurementSink& view);

    std::int32_t HandleSignal(receiver::CGenericMessage* message) override;

    virtual void Start();
    virtual void Continue();
    virtual void Stop();
    // A finished measurement's level, 0.1 dBuV.
    virtual void OnLevel(std::int32_t level);
    virtual void OnTrace(const void* block);
    // Sets up a new run and moves to its first step: true when a step is
    // ready to be measured, false when there is nothing to scan.
    virtual bool Begin() = 0;
    // Moves to the next step: true when one is ready, false at the run's end.
    virtual bool NextStep() = 0;
    // Whether Continue must start the run afresh rather than step on.
    virtual bool IsRestartNeeded() = 0;
    // After a level passed the squelch in state scanning: dwell, or step on;
    // answers the next state.
    virtual std::uint8_t OnSignalFound(std::int32_t level);
    virtual void CheckSignalLoss();
    virtual void NotifySignalHeld();
    virtual void NotifyRunning();
    virtual void NotifyStopped();
    virtual void HandleEvent(std::int32_t event);
    virtual void ReportCycleEnd();
    virtual void ReportStep(std::int16_t present);

    std::uint8_t state() const { return state_; }
    bool IsIdle() const { return state_ == ScanState::idle; }
    std::int32_t stepIndex() const { return stepIndex_; }
    std::int32_t stepCount() const { return stepCount_; }
    std::int32_t cyclesLeft() const { return cyclesLeft_; }
    receiver::TimerHandle dwellTimer() const { return dwellTimer_; }
    receiver::TimerHandle holdTimer() const { return holdTimer_; }
    receiver::TimerHandle pollTimer() const { return pollTimer_; }

protected:
    void OnIdleEvent(std::int32_t event);
    void OnScanningEvent(std::int32_t event);
    void OnSignalEvent(std::int32_t event);
    void OnHoldEvent(std::int32_t event);
    // The answer of Begin or NextStep becomes the state.
    void RunOrStop(bool stepReady);
    void CancelTimers();
    // Cancel the timers, stop the measurement, and begin anew or step on.
    void LeaveSignal(bool restart);
    void StopRun();
    void ReloadSquelch();
    bool IsPresent(std::int32_t level) const;
    // The squelch is off, or the receiver reports it open.
    bool SignalBack() const;
    // Times in ms from the receiver become us; an infinite dwell is marked.
    void TakeTimes(std::int32_t holdMs, std::int32_t stopControl, std::int32_t dwellMs, std::uint8_t dwellInfinite);

    receiver::CDevice* device_ = nullptr;
    receiver::CReceiverListener* application_ = nullptr;
    ApplicationControl* control_ = nullptr;
    CMeasurementSink* view_ = nullptr;
    std::uint8_t state_ = ScanState::idle;
    std::int32_t cyclesLeft_ = 0;
    std::uint8_t cyclesInfinite_ = 0;
    std::int32_t cycleCount_ = 0;
    std::int32_t stepIndex_ = 0;
    std::int32_t stepCount_ = 0;
    receiver::TimerHandle dwellTimer_ = receiver::kNoTimer;
    receiver::TimerHandle holdTimer_ = receiver::kNoTimer;
    receiver::TimerHandle pollTimer_ = receiver::kNoTimer;
    std::uint8_t continueOnSignalLoss_ = 0;
    std::uint8_t dwellInfinite_ = 0;
    std::int32_t holdTime_ = 0;   // us
    std::int32_t dwellTime_ = 0;  // us
    std::int32_t squelchOn_ = 0;
    std::int32_t squelchThreshold_ = 0;  // 0.1 dBuV
    std::int32_t direction_ = 1;         // 0 down, 1 up
    std::int32_t level_ = 0;
};

}  // namespace application
