/*
 * Start chooses between spinning and sleeping and records the choice in busyWait, which Complete
 * follows. A sleeping wait needs exactly one Complete per Start, in the same process, since the
 * timer signal goes to the process that called Start.
 */
#include "modules/base/settle_timer.h"

#include "modules/board/board_access.h"
#include "modules/board/time_base_scale.h"
#include "platform/board/time_base.h"

namespace modules {

std::uint32_t WaitSignalCounter = 0;

namespace {

constexpr ose::OSTIME kWithoutTimeLimit = 0x7FFFFFFF;

void markStart(SettleTimer& wait) {
    const std::uint64_t now = board::readTimeBase();
    wait.startHigh = static_cast<std::uint32_t>(now >> 32);
    wait.startLow = static_cast<std::uint32_t>(now);
}

}  // namespace

SettleTimer::SettleTimer() { markStart(*this); }

void SettleTimer::Start(std::uint32_t microseconds) {
    busyWait = microseconds <= kLongestSpinUs ? 1 : 0;
    if (busyWait != 0) {
        durationTicks = static_cast<std::uint32_t>(TicksIn(microseconds));
        markStart(*this);
        return;
    }
    std::uint32_t n = 0;
    {
        // Processes share the counter, so reading and advancing it must be one step, or two waits
        // could get the same signal number. After 0xFFFF it returns to 0.
        ExternalInterruptsOff critical;
        n = WaitSignalCounter;
        WaitSignalCounter = n + 1 > 0xFFFF ? 0 : n + 1;
    }
    selection[1] = kFirstWaitSignal + n;
    receiver::StartTimerSignal(*receiver::PublishedTimerDriver(), &timer, microseconds, false, ose::current_process(),
                               selection[1]);
}

void SettleTimer::Complete() {
    if (busyWait != 0) {
        SpinTicks(std::uint64_t{startHigh} << 32 | startLow, durationTicks);
        return;
    }
    // The selection holds just this wait's number, so other signals stay queued.
    ose::Signal* expiry = ose::receive_from(kWithoutTimeLimit, selection, receiver::TimeServerProcess());
    ose::free_buf(&expiry);
}

}  // namespace modules
