#pragma once
// The module drivers' wait. A wait of at most 100 microseconds spins on the
// time base; a longer one sleeps on a one-shot timer of the internal timer
// service that sends the wait signal 0xB0000 + n to the waiting process
// (n counts the waits, 0 to 0xFFFF). A wait may be started, other work
// done, and completed later: the time between counts toward it.

#include <cstdint>

#include "platform/ose/ose.h"
#include "receiver/runtime/timer_service.h"

namespace modules {

inline constexpr std::uint32_t kLongestSpinUs = 100;
inline constexpr ose::SIGSELECT kFirstWaitSignal = 0xB0000;

// The number of the next sleeping wait.
extern std::uint32_t WaitSignalCounter;

class SettleTimer {
public:
    // Duration 0, started now.
    SettleTimer();

    void Start(std::uint32_t microseconds);
    // Returns once the started wait has run out.
    void Complete();
    void Wait(std::uint32_t microseconds) {
        Start(microseconds);
        Complete();
    }

    std::uint32_t durationTicks = 0;
    std::uint32_t startHigh = 0;
    std::uint32_t startLow = 0;
    receiver::TimerHandle timer = receiver::kNoTimer;
    ose::SIGSELECT selection[2] = {1, 0};
    std::uint8_t busyWait = 1;
};

}  // namespace modules
