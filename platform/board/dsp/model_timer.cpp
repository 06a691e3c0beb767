#include "platform/board/dsp/model_timer.h"

#include <utility>

#include "platform/ose/ose_host.h"

namespace board {

void ModelTimer::start(std::uint64_t delayUs, std::function<void()> action) {
    cancel();
    handle_ = ose::host::add_timer(ose::host::now_us() + delayUs, [this, work = std::move(action)] {
        handle_ = 0;
        work();
    });
}

void ModelTimer::cancel() {
    if (handle_ != 0) ose::host::cancel_timer(handle_);
    handle_ = 0;
}

}  // namespace board
