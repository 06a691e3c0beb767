/*
 * The state machine shared by the scans. Commands, level results and timer expiries become events,
 * and the present state (idle, scanning, on a signal, or holding after its loss) picks the
 * handler. Derived scans supply Begin, NextStep and IsRestartNeeded; their answer passes through
 * RunOrStop, which either starts the next measurement or ends the run. SetReferences must come
 * before the first event that acts on the scan.
 */
#include "application/scan/scan_base.h"

#include "application/measurement/measurement_sink.h"
#include "application/scan/application_control.h"
#include "application/scan/scan_states.h"
#include "receiver/device/device.h"

namespace application {
namespace {

constexpr std::int32_t kSquelchOpen = 1;

// Starts a one-shot (or, for the poll, a re-armable) timer of the object;
// answers whether the service gave one.
bool startScanTimer(receiver::TimerHandle& handle, std::uint32_t periodUs, receiver::TimerMode mode,
                    const receiver::CGeneric& object, ose::SIGSELECT number) {
    receiver::TimerDriver* driver = receiver::PublishedTimerDriver();
    // A missing timer service counts like a refused timer, so callers need just one fallback.
    if (driver == nullptr) return false;
    return receiver::StartObjectTimer(*driver, &handle, periodUs, mode, object, number) == 0;
}

void cancelScanTimer(receiver::TimerHandle& handle) {
    if (handle == receiver::kNoTimer) return;
    if (receiver::TimerDriver* driver = receiver::PublishedTimerDriver()) receiver::CancelTimer(*driver, handle);
    // Clearing the handle makes repeated cancels harmless and keeps an expiry already under way
    // from matching in HandleSignal.
    handle = receiver::kNoTimer;
}

}  // namespace

void CScanBase::SetReferences(receiver::CDevice& device, receiver::CReceiverListener& application,
                              ApplicationControl& control, CMeasurementSink& view) {
    device_ = &device;
    application_ = &application;
    control_ = &control;
    view_ = &view;
}

void CScanBase::Start() { HandleEvent(ScanEvent::start); }
void CScanBase::Continue() { HandleEvent(ScanEvent::resume); }
void CScanBase::Stop() { HandleEvent(ScanEvent::stop); }

void CScanBase::OnLevel(std::int32_t level) {
    // Stored first, because the state handlers read level_ rather than taking it as an argument.
    level_ = level;
    HandleEvent(ScanEvent::level);
}

void CScanBase::OnTrace(const void*) {}

void CScanBase::HandleEvent(std::int32_t event) {
    switch (state_) {
        case ScanState::idle: OnIdleEvent(event); break;
        case ScanState::scanning: OnScanningEvent(event); break;
        case ScanState::signal: OnSignalEvent(event); break;
        case ScanState::hold: OnHoldEvent(event); break;
        default: break;
    }
}

std::int32_t CScanBase::HandleSignal(receiver::CGenericMessage* message) {
    const ose::SIGSELECT number = receiver::messageNumberOf(message->signalNumber);
    if (number != SIG_SCAN_TIMER1 && number != SIG_SCAN_TIMER2 && number != SIG_SCAN_TIMER3) return 0;
    const receiver::TimerHandle handle = static_cast<receiver::TimerExpiry*>(message)->handle;
    if (number == SIG_SCAN_TIMER1 && handle == dwellTimer_) {
        // The handle is cleared before the event, since handling it may start a new dwell timer
        // whose handle must survive. The poll timer keeps its handle because it is re-armed, not
        // replaced.
        dwellTimer_ = receiver::kNoTimer;
        HandleEvent(ScanEvent::dwellExpired);
    } else if (number == SIG_SCAN_TIMER2 && handle == holdTimer_) {
        holdTimer_ = receiver::kNoTimer;
        HandleEvent(ScanEvent::holdExpired);
    } else if (number == SIG_SCAN_TIMER3 && handle == pollTimer_) {
        HandleEvent(ScanEvent::squelchPoll);
    }
    return CGeneric::HandleSignal(message);
}

void CScanBase::OnIdleEvent(std::int32_t event) {
    if (event == ScanEvent::start) {
        RunOrStop(Begin());
    } else if (event == ScanEvent::resume) {
        // IsRestartNeeded also prepares the position from which NextStep goes on, so it has to run
        // first.
        if (IsRestartNeeded()) {
            Start();
        } else {
            RunOrStop(NextStep());
        }
    }
}

// Start and resume have no effect while the scan is stepping.
void CScanBase::OnScanningEvent(std::int32_t event) {
    if (event == ScanEvent::stop) {
        StopRun();
    } else if (event == ScanEvent::level) {
        const bool present = IsPresent(level_);
        // Reported before anything moves, as the report reads the present step index and
        // frequency.
        ReportStep(present ? 1 : 0);
        if (present) state_ = OnSignalFound(level_);
        // OnSignalFound may answer scanning, as with a dwell time of 0; the scan then steps on at
        // once, just as without a signal.
        if (state_ == ScanState::scanning) RunOrStop(NextStep());
    }
}

void CScanBase::OnSignalEvent(std::int32_t event) {
    switch (event) {
        case ScanEvent::start: LeaveSignal(true); break;
        case ScanEvent::resume:
        case ScanEvent::dwellExpired: LeaveSignal(false); break;
        case ScanEvent::stop:
            CancelTimers();
            StopRun();
            break;
        case ScanEvent::level:
            ReportStep(IsPresent(level_) ? 1 : 0);
            CheckSignalLoss();
            // CheckSignalLoss may have left the signal, and then the next step has started its own
            // measurement or the scan has ended. Another start is due only if the scan is still on
            // this step.
            if (state_ == ScanState::signal || state_ == ScanState::hold) {
                control_->RestartMeasurement();
                view_->StartMeasurement();
            }
            break;
        case ScanEvent::squelchPoll:
            // Re-armed before the check, because the check may leave the signal and cancel this
            // timer.
            if (receiver::TimerDriver* driver = receiver::PublishedTimerDriver()) {
                receiver::RestartTimer(*driver, pollTimer_, 0);
            }
            CheckSignalLoss();
            break;
        default: break;
    }
}

void CScanBase::OnHoldEvent(std::int32_t event) {
    switch (event) {
        case ScanEvent::start:
        case ScanEvent::resume:
        // Commands act the same in hold as on a signal, including the cancelling of timers.
        case ScanEvent::stop: OnSignalEvent(event); break;
        case ScanEvent::holdExpired:
        // The dwell timer keeps running during hold, so whichever of the two expires first ends
        // the stay.
        case ScanEvent::dwellExpired: LeaveSignal(false); break;
        case ScanEvent::level:
            ReportStep(IsPresent(level_) ? 1 : 0);
            ReloadSquelch();
            control_->RefreshMeasurement();
            // When the signal returns just the hold timer is dropped. The dwell time goes on from
            // where it was, and a later loss starts a full hold time again.
            if (SignalBack()) {
                cancelScanTimer(holdTimer_);
                state_ = ScanState::signal;
            }
            control_->RestartMeasurement();
            view_->StartMeasurement();
            break;
        case ScanEvent::squelchPoll:
            if (receiver::TimerDriver* driver = receiver::PublishedTimerDriver()) {
                receiver::RestartTimer(*driver, pollTimer_, 0);
            }
            // Settings and measurement are refreshed before SignalBack asks for the squelch, so
            // the answer reflects changes made during the hold.
            ReloadSquelch();
            control_->RefreshMeasurement();
            if (SignalBack()) {
                cancelScanTimer(holdTimer_);
                state_ = ScanState::signal;
            }
            break;
        default: break;
    }
}

// The state is set before the measurement starts: a measurement that
// completes at once calls back into the controller, which may already
// move on.
void CScanBase::RunOrStop(bool stepReady) {
    state_ = stepReady ? ScanState::scanning : ScanState::idle;
    if (stepReady) {
        NotifyRunning();
        view_->StartMeasurement();
    } else {
        NotifyStopped();
        device_->FlushTrace(application_);
    }
}

// Ends a run on command: the measurement is stopped before the state changes and the stop is
// announced, and no cycle end is reported.
void CScanBase::StopRun() {
    view_->StopMeasurement();
    state_ = ScanState::idle;
    NotifyStopped();
    device_->FlushTrace(application_);
}

// Timers go first, so that none belonging to the old step can act on the next one. With restart
// the scan begins anew, otherwise it takes the next step.
void CScanBase::LeaveSignal(bool restart) {
    CancelTimers();
    view_->StopMeasurement();
    RunOrStop(restart ? Begin() : NextStep());
}

void CScanBase::CancelTimers() {
    cancelScanTimer(holdTimer_);
    cancelScanTimer(dwellTimer_);
    cancelScanTimer(pollTimer_);
}

// A timer the service cannot give must not leave the scan on a step for
// ever: without a dwell timer the scan steps on as with a dwell of 0,
// without the squelch poll it watches the squelch through periodic
// measurements.
std::uint8_t CScanBase::OnSignalFound(std::int32_t) {
    // With an infinite dwell no timer is started; the scan stays until the signal is lost or a
    // command moves it.
    if (dwellInfinite_ == 0) {
        if (dwellTime_ == 0) return ScanState::scanning;
        if (!startScanTimer(dwellTimer_, static_cast<std::uint32_t>(dwellTime_), receiver::TimerMode::oneShot, *this,
                            SIG_SCAN_TIMER1)) {
            return ScanState::scanning;
        }
    }
    // In continuous mode the measurement runs on and a poll watches the squelch. In other modes
    // each level result does the watching, which is why the measurement is started again here.
    const bool continuous = device_->GetMeasureMode() == MeasureMode::continuous;
    if (!continuous || !startScanTimer(pollTimer_, kSquelchPollUs, receiver::TimerMode::keepRecord, *this,
                                       SIG_SCAN_TIMER3)) {
        control_->RestartMeasurement();
        view_->StartMeasurement();
    }
    NotifySignalHeld();
    device_->FlushTrace(application_);
    return ScanState::signal;
}

// A hold timer the service cannot give counts as a hold time of 0.
void CScanBase::CheckSignalLoss() {
    ReloadSquelch();
    control_->RefreshMeasurement();
    // The scan stays when the squelch is off, when it is open, or when the stop control does not
    // ask to go on after a loss.
    if (squelchOn_ == 0 || device_->GetSquelchOpen() == kSquelchOpen || continueOnSignalLoss_ == 0) return;
    if (holdTime_ > 0) {
        // Hold is entered before its timer starts; if no timer is given, LeaveSignal below
        // replaces the state at once.
        state_ = ScanState::hold;
        if (startScanTimer(holdTimer_, static_cast<std::uint32_t>(holdTime_), receiver::TimerMode::oneShot, *this,
                           SIG_SCAN_TIMER2)) {
            return;
        }
    }
    LeaveSignal(false);
}

void CScanBase::NotifySignalHeld() { control_->OnScanSignal(); }
void CScanBase::NotifyRunning() { control_->OnScanRunning(); }
void CScanBase::NotifyStopped() { control_->OnScanStopped(); }

void CScanBase::ReportStep(std::int16_t present) {
    view_->PublishLevel();
    view_->ReportResult(present);
    device_->ReportScanStep(present, application_);
    device_->ReportScanFlags(static_cast<std::int16_t>(stepIndex_), static_cast<std::int32_t>(device_->GetFrequency()),
                             present, application_);
}

void CScanBase::ReportCycleEnd() {
    view_->ReportEndMarks();
    device_->ReportScanStep(1, application_);
    // Index 0, frequency 0 and a present flag of 1 are what listeners receive at the end of a
    // cycle.
    device_->ReportScanFlags(0, 0, 1, application_);
}

// Takes the receiver's own squelch, so a threshold changed while the scan stays on a signal counts
// from the next check. A setting of 25 is compared as 250.
void CScanBase::ReloadSquelch() {
    squelchOn_ = device_->GetSquelchState();
    squelchThreshold_ = device_->GetSquelchThreshold() * 10;
}

// A level equal to the threshold counts: against 250, a level of 250 is present and 249 is not.
// With the squelch off any level is a signal.
bool CScanBase::IsPresent(std::int32_t level) const { return squelchOn_ == 0 || level >= squelchThreshold_; }

// Asks the receiver's squelch instead of comparing level_, so it also works on a poll, which
// brings no new level.
bool CScanBase::SignalBack() const { return squelchOn_ == 0 || device_->GetSquelchOpen() == kSquelchOpen; }

void CScanBase::TakeTimes(std::int32_t holdMs, std::int32_t stopControl, std::int32_t dwellMs,
                          std::uint8_t dwellInfinite) {
    // The timers count in microseconds: a hold time of 500 ms is kept as 500000.
    holdTime_ = holdMs * 1000;
    continueOnSignalLoss_ = stopControl != 0 ? 1 : 0;
    dwellTime_ = dwellMs * 1000;
    dwellInfinite_ = dwellInfinite;
}

}  // namespace application
