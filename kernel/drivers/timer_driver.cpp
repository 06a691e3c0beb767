/*
 * Runs one periodic timer as a timer-interrupt process that counts ticks and notifies a consumer
 * through a configured callback. Init has to succeed before the driver's other operations accept
 * work; Install then checks and copies a configuration and starts the process. While enabled, a
 * tick raises a running total and a pending count, and calls the callback unless an earlier entry
 * still waits. The consumer collects the pending count through Input, which also allows the next
 * callback. The tick process and the callers share the file-level timer record.
 */
#include "kernel/drivers/timer_driver.h"

#include "kernel/core/module_registry.h"
#include "kernel/drivers/timer_reading.h"
#include "platform/ose/ose.h"

namespace kernel {
namespace {

constexpr const char* kSource = "TIMERPRC";
constexpr Instance kTimer = 0;
constexpr std::uint32_t kClockDivisor = 100;
// The period in clock counts must fit 16 bits: 655,350,000 / (clock / 100).
constexpr std::uint32_t kLongestPeriodFactor = 655'350'000;
constexpr std::uint32_t kShortestPeriodUs = 1000;

struct TimerDriver {
    std::int16_t initialised;  // 0 no, -1 yes
    std::int16_t initWord;     // the driver-list index System passed
    Instance current;
};

struct TimerState {
    TimerConfig config;
    std::int16_t installed;  // 0 no, -1 yes
    std::uint32_t lastTickUs;
    ose::PROCESS process;
    Result lastResult;
    std::uint32_t tickCount;
    std::uint32_t pendingTicks;
    // An entry is in the consumer's queue and the consumer has not yet taken
    // the ticks; another one is posted only when it has taken them, or when
    // posting failed (the consumer would otherwise never learn of the ticks).
    bool entryWaiting;
};

TimerDriver driver{};
TimerState timer{};

// A named instance is remembered and stands in for kCurrentInstance in later calls; the
// whole-module value is remembered too.
Instance resolve(Instance instance) {
    if (instance != kCurrentInstance) driver.current = instance;
    return driver.current;
}

bool isInitialised() { return driver.initialised == -1; }
bool isInstalled() { return timer.installed == -1; }

// The kernel's microsecond clock, wrapping at 32 bits.
std::uint32_t microsecondReading() {
    ose::OSTICK microseconds = 0;
    const ose::OSTICK ticks = ose::get_systime(&microseconds);
    // The sum wraps at 32 bits, so only the unsigned difference of two readings is meaningful.
    return ticks * ose::microseconds_per_tick + microseconds;
}

Result checkConfig(const TimerConfig& config, std::uint32_t clockHz) {
    // Scaling by 100 keeps the limit's constant within 32 bits. At 1,000,000 Hz the scaled clock
    // is 10,000 and the longest period 655,350,000 / 10,000 = 65,535 microseconds, so the default
    // of 10,000 passes.
    const std::uint32_t scaledClock = clockHz / kClockDivisor;
    // A clock below 100 Hz scales to 0 and must be refused before the division.
    if (scaledClock == 0 || config.periodUs < kShortestPeriodUs ||
        config.periodUs > kLongestPeriodFactor / scaledClock) {
        return TimerCode::badPeriod;
    }
    return config.enable <= 1 ? kDone : Result{TimerCode::badEnable};
}

void timer_irqBody() {
    // A signal that caused the wake-up is taken without waiting and freed, so it does not stay in
    // the process's queue.
    if (ose::wake_up() != 0) {
        ose::Signal* signal = ose::receive_w_tmo(0, ose::any_signal);
        if (signal != nullptr) ose::free_buf(&signal);
    }
    timer_tick(kTimer, kNoArgument);
}

void startTickProcess() {
    const TimerConfig& config = timer.config;
    // The period is handed over in whole milliseconds: 10,000 microseconds become 10.
    timer.process = ose::create_process(ose::ProcessType::timer_interrupt, "timer_irq", timer_irqBody,
                                        config.stackSize, config.priority, config.periodUs / 1000,
                                        config.processBlock, nullptr, config.vector, config.user);
    ose::start(timer.process);
}

void stopTickProcess() {
    ose::stop(timer.process);
    ose::kill_proc(timer.process);
}

// Works on a copy, so the caller's record need not outlive the call. The counters are cleared
// before the process starts, because ticks can arrive from then on and timer_tick does not look at
// the installed flag.
void installTimer(const TimerConfig& config) {
    timer.config = config;
    timer.tickCount = 0;
    timer.pendingTicks = 0;
    timer.entryWaiting = false;
    timer.lastTickUs = microsecondReading();
    startTickProcess();
    timer.lastResult = kDone;
    timer.installed = -1;
}

// Without an argument the default record is used. Only a call naming the timer may bring its own
// record.
Result chooseConfig(Instance instance, Argument argument, const TimerConfig*& config) {
    if (argument == kNoArgument) {
        config = &kDefaultTimerConfig;
        return kDone;
    }
    if (instance == kWholeModule) return TimerCode::argumentGiven;
    config = &recordAt<const TimerConfig>(argument);
    return kDone;
}

Result install(Instance instance, Argument argument) {
    if (!isInitialised()) return TimerCode::notInitialised;
    instance = resolve(instance);
    if (instance != kWholeModule && instance != kTimer) return TimerCode::badInstance;
    if (instance == kTimer && isInstalled()) return TimerCode::alreadyInstalled;
    const TimerConfig* config = nullptr;
    if (const Result failure = chooseConfig(instance, argument, config); failure != kDone) return failure;
    if (const Result failure = checkConfig(*config, config->clockHz); failure != kDone) return failure;
    // Only a whole-module call gets here with the timer installed; it succeeds and leaves the
    // running configuration alone.
    if (!isInstalled()) installTimer(*config);
    return kDone;
}

Result remove(Instance instance, Argument argument) {
    if (!isInitialised()) return TimerCode::notInitialised;
    instance = resolve(instance);
    if (instance != kWholeModule && instance != kTimer) return TimerCode::badInstance;
    if (argument != kNoArgument) return TimerCode::argumentGiven;
    if (instance == kTimer && !isInstalled()) return TimerCode::notInstalled;
    if (isInstalled()) {
        stopTickProcess();
        timer.installed = 0;
    }
    return kDone;
}

Result control(Instance instance, Argument argument) {
    if (!isInitialised()) return TimerCode::notInitialised;
    if (resolve(instance) != kTimer) return TimerCode::badInstance;
    if (argument == kNoArgument) return TimerCode::noArgument;
    if (!isInstalled()) return TimerCode::notInstalled;
    const TimerControl& control = recordAt<const TimerControl>(argument);
    // The request is tried on a copy, so a refused value leaves the running timer unchanged.
    TimerConfig changed = timer.config;
    changed.periodUs = control.periodUs;
    // An enable of -1 becomes 65,535 here and fails the check.
    changed.enable = static_cast<std::uint16_t>(control.enable);
    if (const Result failure = checkConfig(changed, timer.config.clockHz); failure != kDone) return failure;
    timer.config.enable = changed.enable;
    // The process receives its period at creation, so a new period needs a new process. A change
    // of enable alone is seen by the next tick. The tick counts survive the restart.
    if (changed.periodUs != timer.config.periodUs) {
        timer.config.periodUs = changed.periodUs;
        stopTickProcess();
        startTickProcess();
    }
    return kDone;
}

// Delivers the tick to the consumer: at most one entry waits in its queue,
// however late it is served.
Result deliverTick() {
    if (timer.entryWaiting) return kDone;
    const TimerConfig& config = timer.config;
    const Result result = config.callback(config.callbackInstance, argumentOf(&config.callbackArgument));
    // After a failed callback the next tick tries again while pending ticks add up: two failed
    // posts and a good one let the consumer take 3.
    timer.entryWaiting = !isFailure(result);
    return result;
}

}  // namespace

Result timer_init(Instance instance, Argument argument) {
    const OperationName name{kSource, "Timer - Init"};
    // Cleared first and set last, so a refused Init leaves the driver uninitialised.
    driver.initialised = 0;
    if (instance != kWholeModule) return report(TimerCode::initInstance, name, instance, argument);
    if (argument == kNoArgument) return report(TimerCode::noArgument, name, instance, argument);
    driver.initWord = recordAt<const std::int16_t>(argument);
    driver.current = kWholeModule;
    timer.installed = 0;
    driver.initialised = -1;
    return kDone;
}

Result timer_installDriver(Instance instance, Argument argument) {
    return report(install(instance, argument), {kSource, "Timer - InstallDriver"}, instance, argument);
}

Result timer_removeDriver(Instance instance, Argument argument) {
    return report(remove(instance, argument), {kSource, "Timer - RemoveDriver"}, instance, argument);
}

Result timer_inctlDriver(Instance instance, Argument argument) {
    return report(control(instance, argument), {kSource, "Timer - InctlDriver"}, instance, argument);
}

Result timer_inputDriver(Instance instance, Argument argument) {
    if (!isInitialised()) return TimerCode::notInitialised;
    if (resolve(instance) != kTimer) return TimerCode::badInstance;
    if (argument == kNoArgument) return TimerCode::noArgument;
    TimerReading& reading = recordAt<TimerReading>(argument);
    // Taking comes before the installed check, so leftover ticks can still be collected after
    // Remove.
    if (reading.mode == kTakePendingTicks) {
        reading.ticks = timer.pendingTicks;
        reading.microseconds = 0;
        timer.pendingTicks = 0;
        timer.entryWaiting = false;
        return kHandedBack;
    }
    if (!isInstalled()) return TimerCode::notInstalled;
    // Unsigned subtraction holds across a wrap: a last tick at 0xFFFFFFF0 and a reading of 0x10
    // give 32.
    reading.microseconds = microsecondReading() - timer.lastTickUs;
    reading.ticks = timer.tickCount;
    return kHandedBack;
}

Result timer_testDriver(Instance instance, Argument argument) {
    if (!isInitialised()) return TimerCode::notInitialised;
    if (instance != kTimer) return TimerCode::badInstance;
    return argument == kNoArgument ? kDone : Result{TimerCode::argumentGiven};
}

Result timer_error(Instance instance, Argument argument) {
    return report(TimerCode::noOperation, {kSource, "Timer - Error"}, instance, argument);
}

Result timer_tick(Instance instance, Argument argument) {
    if (instance != kTimer) return TimerCode::badInstance;
    const Result result = argument == kNoArgument ? kDone : Result{TimerCode::argumentGiven};
    if (timer.config.enable == 1 && result == kDone) {
        ++timer.tickCount;
        // Counted before delivery, so the consumer finds this tick included when it acts on the
        // entry.
        ++timer.pendingTicks;
        timer.lastResult = deliverTick();
        timer.lastTickUs = microsecondReading();
    }
    return timer.lastResult;
}

const DriverTable timerDriverTable = methodSlots<kDriverSlots>(timer_error, {
    {0, timer_init},
    {1, timer_testDriver},
    {3, timer_inctlDriver},
    {4, timer_inputDriver},
    {13, timer_installDriver},
    {14, timer_removeDriver},
});

}  // namespace kernel
