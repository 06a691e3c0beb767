/*
 * Times waits either by spinning on the time base or by sleeping until a timer's signal arrives.
 * Starting a wait records which of the two applies, and completing it follows that record, so a
 * failed timer start simply becomes a spin.
 */
#include "modules/analog/settle_timer.h"

#include "modules/board/time_base_scale.h"
#include "platform/board/time_base.h"

namespace modules {
namespace {

constexpr ose::OSTIME kForever = 0x7FFFFFFF;

}  // namespace

std::uint32_t WaitSignalCounter = 0;

// The number wraps after 0xFFFF, keeping signals within 0xB0000 to 0xBFFFF. The earlier interrupt
// state is restored, so a caller that had disabled interrupts keeps them so.
ose::SIGSELECT SettleTimer::nextWaitSignal() {
    const bool wereEnabled = ose::disable_interrupts();
    const std::uint32_t n = WaitSignalCounter;
    WaitSignalCounter = n + 1 > 0xFFFF ? 0 : n + 1;
    ose::restore_interrupts(wereEnabled);
    return kWaitSignalBase + n;
}

void SettleTimer::beginSpin(std::uint32_t microseconds) {
    busyWait_ = 1;
    durationUs_ = microseconds;
    start_ = board::readTimeBase();
}

void SettleTimer::Begin(std::uint32_t microseconds) {
    receiver::TimerDriver* driver = receiver::PublishedTimerDriver();
    if (microseconds <= kLongestBusyWaitUs || driver == nullptr) {
        beginSpin(microseconds);
        return;
    }
    selection_[1] = nextWaitSignal();
    if (receiver::StartTimerSignal(*driver, &handle_, microseconds, false, ose::current_process(), selection_[1]) !=
        0) {
        beginSpin(microseconds);
        return;
    }
    busyWait_ = 0;
}

void SettleTimer::Complete() {
    if (busyWait_ != 0) {
        SpinUntil(start_, durationUs_);
        return;
    }
    // The expiry goes to the process that started the timer, so that process must complete the
    // wait, and once only, since the signal is consumed here.
    ose::Signal* expiry = ose::receive_from(kForever, selection_, receiver::TimeServerProcess());
    ose::free_buf(&expiry);
}

void SettleTimer::Prepare(std::uint32_t microseconds) {
    receiver::TimerDriver* driver = receiver::PublishedTimerDriver();
    // Stored before the early return because a restart that has to spin takes its time from here.
    durationUs_ = microseconds;
    busyWait_ = 1;
    if (microseconds <= kLongestBusyWaitUs || driver == nullptr) return;
    selection_[1] = nextWaitSignal();
    if (receiver::StartTimer(*driver, &handle_, microseconds, receiver::TimerMode::keepIdle, ose::current_process(),
                             selection_[1]) == 0) {
        busyWait_ = 0;
    }
}

void SettleTimer::Restart() {
    receiver::TimerDriver* driver = receiver::PublishedTimerDriver();
    if (busyWait_ == 0 && driver != nullptr && receiver::RestartTimer(*driver, handle_, 0) == 0) return;
    beginSpin(durationUs_);
}

}  // namespace modules
