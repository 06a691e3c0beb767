#pragma once
// How long a test waits for what it needs from a program, a firmware or a
// socket before it gives up. The limit only ends a test whose peer never
// comes to that state; a loaded two-core host takes many seconds to start a
// program or to hand it the processor, so the limit is minutes, and a test
// that passes never waits it out.

#include <chrono>
#include <thread>

namespace test_support {

inline constexpr std::chrono::minutes kPatience{2};

// Asks `done` until it answers true, `pause` apart; false when kPatience
// passed first.
template <typename Done>
bool eventually(Done&& done, std::chrono::milliseconds pause = std::chrono::milliseconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(pause);
    }
}

}  // namespace test_support
