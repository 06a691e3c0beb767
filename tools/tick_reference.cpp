// The reference of scripts/measure-idle.sh: a program that does nothing but
// wake every 10 ms, the period of the firmware's own tick, on an absolute
// grid so that late wakes do not add up. What the host charges it is the
// least any program on that tick can cost.

#include <chrono>
#include <thread>

int main() {
    constexpr std::chrono::milliseconds kTick{10};
    auto next = std::chrono::steady_clock::now();
    for (;;) {
        next += kTick;
        std::this_thread::sleep_until(next);
    }
}
