#pragma once
// The wait of the analog modules' drivers. A wait of up to 100 us spins on
// the processor's time base; a longer one sleeps: a one-shot internal timer
// sends the calling process a wait signal of its own (0xB0000 + n, n
// counted by all drivers together) and the wait ends when the process takes
// that expiry from the timer server. A wait can be begun, other work done,
// and completed later; the time between counts toward it.
//
// When no internal timer is free (or the timer service is not running) the
// wait spins for its time instead of sleeping, so that it still ends.
//
// A prepared timer (list tuning) keeps one timer record, armed again for
// each wait, so that a step costs no timer set-up.

#include <cstdint>

#include "platform/ose/ose.h"
#include "receiver/runtime/timer_service.h"

namespace modules {

inline constexpr std::uint32_t kLongestBusyWaitUs = 100;
inline constexpr ose::SIGSELECT kWaitSignalBase = 0xB0000;

// The counter of wait signals, advanced with interrupts disabled.
extern std::uint32_t WaitSignalCounter;

class SettleTimer {
public:
    // Starts a wait of `microseconds`.
    void Begin(std::uint32_t microseconds);
    // Ends the wait begun last; returns at once when it is over.
    void Complete();
    void Wait(std::uint32_t microseconds) {
        Begin(microseconds);
        Complete();
    }

    // Makes the timer a prepared one of `microseconds`: a busy wait when
    // that is at most 100 us, else a timer record kept unarmed.
    void Prepare(std::uint32_t microseconds);
    // Begins the prepared wait again.
    void Restart();

    bool busyWait() const { return busyWait_ != 0; }
    receiver::TimerHandle handle() const { return handle_; }

private:
    void beginSpin(std::uint32_t microseconds);
    static ose::SIGSELECT nextWaitSignal();

    std::uint64_t start_ = 0;
    std::uint32_t durationUs_ = 0;
    receiver::TimerHandle handle_ = receiver::kNoTimer;
    ose::SIGSELECT selection_[2] = {1, 0};
    std::uint8_t busyWait_ = 1;
};

}  // namespace modules
