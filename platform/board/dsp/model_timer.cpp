#include "platform/board/dsp/model_timer.h"

#include <utility>

#include "platform/ose/ose_host.h"

namespace board {

// The kernel's timer holds only this alarm, which it can keep without an
// allocation; the action is taken out before it runs, as it may start the
// alarm again.
void ModelTimer::start(std::uint64_t delayUs, std::function<void()> action) {
    cancel();
    action_ = std::move(action);
    handle_ = ose::host::add_timer(ose::host::now_us() + delayUs, [this] {
        handle_ = 0;
        const std::function<void()> work = std::move(action_);
        work();
    });
}

void ModelTimer::cancel() {
    if (handle_ != 0) ose::host::cancel_timer(handle_);
    handle_ = 0;
    action_ = nullptr;
}

}  // namespace board
