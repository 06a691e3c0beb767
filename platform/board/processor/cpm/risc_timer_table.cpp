#include "platform/board/processor/cpm/risc_timer_table.h"

#include "platform/ose/ose_host.h"

namespace board {

namespace {

constexpr std::uint16_t kCommandFlag = 0x0001;
constexpr unsigned kSetTimer = 8;
constexpr unsigned kTimerChannel = 5;
constexpr std::uint16_t kTimersOn = 0x8000;
constexpr std::uint16_t kTimerPrescale = 0x3F00;
constexpr std::uint32_t kValid = 0x80000000u;
constexpr std::uint32_t kRestart = 0x40000000u;
constexpr std::uint32_t kFullCount = 0x10000;
constexpr std::uint32_t kClocksPerPrescaleStep = 1024;
constexpr std::uint64_t kMicrosecondKilohertzPerClock = 1000;  // 1 us x 1 kHz = 1/1000 of a clock

}  // namespace

RiscTimerTable::RiscTimerTable(InternalRegisterBlock& registers, CpmInterruptController& interrupts,
                               std::uint32_t systemClockKhz)
    : registers_(registers), interrupts_(interrupts), systemClockKhz_(systemClockKhz) {
    registers_.attach(kCpcr, kCpcr + 1, *this);
    registers_.attach(kRccr, kRccr + 1, *this);
    registers_.attach(kRter, kRter + 1, *this);
    registers_.attach(kRtmr, kRtmr + 1, *this);
}

RiscTimerTable::~RiscTimerTable() {
    for (unsigned n = 0; n < kTimers; ++n) unplan(n);
}

// The event register clears the bits written as 1; the mask register
// passes the events on to the interrupt controller.
void RiscTimerTable::afterWrite(Address address) {
    switch (address - InternalRegisterBlock::kBase) {
        case kCpcr:
            takeCommand();
            break;
        case kRccr:
            configure();
            break;
        case kRter:
            events_ = static_cast<std::uint16_t>(events_ & ~registers_.peek(kRter, 16));
            reportEvents();
            break;
        case kRtmr:
            reportEvents();
            break;
        default:
            break;
    }
}

// The command register serves every channel of the communication
// processor; this model takes the SET TIMER commands and clears the
// command's flag once it has carried one out.
void RiscTimerTable::takeCommand() {
    const std::uint32_t command = registers_.peek(kCpcr, 16);
    if (((command >> 8) & 0xF) != kSetTimer || ((command >> 4) & 0xF) != kTimerChannel) return;
    setTimer(registers_.peek(kTimerCommand, 32));
    registers_.poke(kCpcr, 16, command & ~std::uint32_t{kCommandFlag});
}

// Switching on starts the tick grid; switching off stops every timer where
// it is.
void RiscTimerTable::configure() {
    const std::uint32_t rccr = registers_.peek(kRccr, 16);
    const bool on = (rccr & kTimersOn) != 0;
    const std::uint32_t clocksPerTick = kClocksPerPrescaleStep * (((rccr & kTimerPrescale) >> 8) + 1);
    if (on == on_ && clocksPerTick == clocksPerTick_) return;
    for (unsigned n = 0; n < kTimers; ++n) unplan(n);
    on_ = on;
    clocksPerTick_ = clocksPerTick;
    if (!on_) return;
    gridStartUs_ = ose::host::now_us();
    for (unsigned n = 0; n < kTimers; ++n) {
        if (!timers_[n].valid) continue;
        timers_[n].dueTick = timers_[n].count;
        plan(n);
    }
}

void RiscTimerTable::setTimer(std::uint32_t command) {
    const unsigned n = (command >> 16) & 0xF;
    unplan(n);
    Timer& timer = timers_[n];
    const std::uint32_t count = command & 0xFFFF;
    timer.valid = (command & kValid) != 0;
    timer.periodic = (command & kRestart) != 0;
    timer.count = count == 0 ? kFullCount : count;
    if (!timer.valid || !on_) return;
    timer.dueTick = tickNow() + timer.count;
    plan(n);
}

// Whole ticks since the grid started; the clock's microseconds lie at most
// one microsecond after the tick they belong to.
std::uint64_t RiscTimerTable::tickNow() const {
    const std::uint64_t elapsedUs = ose::host::now_us() - gridStartUs_;
    return elapsedUs * systemClockKhz_ / (std::uint64_t{clocksPerTick_} * kMicrosecondKilohertzPerClock);
}

// The first whole microsecond at or after the tick.
std::uint64_t RiscTimerTable::timeOfTick(std::uint64_t tick) const {
    const std::uint64_t scaled = tick * clocksPerTick_ * kMicrosecondKilohertzPerClock;
    return gridStartUs_ + (scaled + systemClockKhz_ - 1) / systemClockKhz_;
}

void RiscTimerTable::plan(unsigned n) {
    timers_[n].hostTimer = ose::host::add_timer(timeOfTick(timers_[n].dueTick), [this, n] { expire(n); });
}

void RiscTimerTable::unplan(unsigned n) {
    if (timers_[n].hostTimer != 0) ose::host::cancel_timer(timers_[n].hostTimer);
    timers_[n].hostTimer = 0;
}

void RiscTimerTable::expire(unsigned n) {
    Timer& timer = timers_[n];
    timer.hostTimer = 0;
    if (timer.periodic) {
        timer.dueTick += timer.count;
        plan(n);
    } else {
        timer.valid = false;
    }
    events_ = static_cast<std::uint16_t>(events_ | (1u << n));
    reportEvents();
}

void RiscTimerTable::reportEvents() {
    registers_.poke(kRter, 16, events_);
    interrupts_.setPending(kInterruptSource, (events_ & registers_.peek(kRtmr, 16)) != 0);
}

}  // namespace board
