#pragma once
// Timer: the only time base of the framework. A timer-interrupt process,
// "timer_irq", ticks every 10 ms and hands one entry to queue 16 unless the
// last one is still waiting there; the Agency, which serves queue 16, takes
// the number of ticks that elapsed through Input and reads the clock
// through Input too.

#include <cstdint>

#include "kernel/drivers/driver_table.h"
#include "kernel/core/framework_call.h"
#include "kernel/core/queues.h"

namespace kernel {

// Install data of a timer; a caller may pass its own record to Install.
struct TimerConfig {
    std::uint32_t stackSize;
    std::uint8_t priority;
    std::uint32_t processBlock;
    std::uint32_t redirectionTable;
    std::uint16_t vector;
    std::uint32_t user;
    std::uint32_t clockHz;
    std::uint32_t periodUs;
    std::uint16_t enable;  // 1 ticks are counted and delivered, 0 ignored
    Instance callbackInstance;
    Method callback;
    QueueEntry callbackArgument;
};

inline constexpr TimerConfig kDefaultTimerConfig{
    200, 5, 0, 0, 0, 0, 1'000'000, 10'000, 1, kTickQueue, queue_post, QueueEntry{0xFFFFFFFF}};

// Argument of Inctl.
struct TimerControl {
    std::uint32_t periodUs;
    std::int16_t enable;
};

namespace TimerCode {
enum : Result {
    initInstance = 11100,
    badInstance = 11101,
    notInitialised = 11103,
    alreadyInstalled = 11104,
    badPeriod = 11106,
    argumentGiven = 11107,
    badEnable = 11108,
    notInstalled = 11111,
    noArgument = 11112,
    noOperation = 11199,
};
}

Result timer_init(Instance instance, Argument argument);
Result timer_testDriver(Instance instance, Argument argument);
Result timer_inctlDriver(Instance instance, Argument argument);
Result timer_inputDriver(Instance instance, Argument argument);
Result timer_installDriver(Instance instance, Argument argument);
Result timer_removeDriver(Instance instance, Argument argument);
Result timer_error(Instance instance, Argument argument);
// One tick of timer 0, run by the tick process.
Result timer_tick(Instance instance, Argument argument);

extern const DriverTable timerDriverTable;

}  // namespace kernel
