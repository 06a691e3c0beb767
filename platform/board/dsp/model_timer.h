#pragma once
// A one-shot alarm of a device model on the kernel's virtual clock. The
// action runs in the idle path (it may raise interrupts but must not
// block); starting the alarm again replaces the pending action, and the
// alarm is cancelled when its model goes.

#include <cstdint>
#include <functional>

namespace board {

class ModelTimer {
public:
    ModelTimer() = default;
    ~ModelTimer() { cancel(); }
    ModelTimer(const ModelTimer&) = delete;
    ModelTimer& operator=(const ModelTimer&) = delete;

    void start(std::uint64_t delayUs, std::function<void()> action);
    void cancel();
    bool pending() const { return handle_ != 0; }

private:
    std::uint64_t handle_ = 0;
    std::function<void()> action_;
};

}  // namespace board
