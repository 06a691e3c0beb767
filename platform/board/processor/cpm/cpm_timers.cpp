/*
 * Delivers a counted train of trigger pulses to the board logic through host timers. Register
 * writes and gate changes both lead to reschedule, which drops the current train and plans a new
 * one if the set-up allows; pulse then plans its own successor until pulsesLeft_ reaches zero.
 */
#include "platform/board/processor/cpm/cpm_timers.h"

#include <algorithm>

#include "platform/board/time_base.h"
#include "platform/ose/ose_host.h"

namespace board {
namespace {

constexpr std::uint32_t kRunBits = 0x1101;  // RST1, RST3, RST4
constexpr std::uint32_t kRestartAtReference = 0x000A;
constexpr std::uint8_t kGate = 0x01;

}  // namespace

CpmTimers::CpmTimers(InternalRegisterBlock& registers, BoardLogic& logic) : registers_(registers), logic_(logic) {
    registers_.attach(kTgcr, kTer2 + 1, *this);
}

CpmTimers::~CpmTimers() {
    // The planned callback holds this object's pointer, so it must not outlive the object.
    if (timer_ != 0) ose::host::cancel_timer(timer_);
}

void CpmTimers::processorRegisterBWritten(std::uint8_t value) {
    gateOpen_ = (value & kGate) != 0;
    reschedule();
}

void CpmTimers::afterWrite(Address) { reschedule(); }

std::uint64_t CpmTimers::periodUs() const {
    const std::uint64_t reference = registers_.peek(kTrr1, 16);
    // Computed in 64 bits, as 2 x 65535 x 1,000,000 exceeds 32 bits.
    return std::max<std::uint64_t>(1, 2 * reference * 1'000'000 / kSystemClockHz);
}

// Timer 1 runs with RST1 set and restarts at its reference; the pulses
// start anew whenever the set-up changes.
void CpmTimers::reschedule() {
    if (timer_ != 0) ose::host::cancel_timer(timer_);
    timer_ = 0;
    const bool running = (registers_.peek(kTgcr, 16) & kRunBits) == kRunBits &&
                         registers_.peek(kTmr1, 16) == kRestartAtReference && registers_.peek(kTrr1, 16) != 0;
    if (!running || !gateOpen_) return;
    // Two edges make one pulse: a reference of 9 gives 5 pulses. The minimum of 1 keeps pulse from
    // counting below zero.
    pulsesLeft_ = std::max<std::uint32_t>(1, (registers_.peek(kTrr34, 32) + 1) / 2);
    timer_ = ose::host::add_timer(ose::host::now_us() + periodUs(), [this] { pulse(); });
}

void CpmTimers::pulse() {
    ++pulses_;
    logic_.raiseSource(1);
    timer_ = --pulsesLeft_ == 0 ? 0 : ose::host::add_timer(ose::host::now_us() + periodUs(), [this] { pulse(); });
}

}  // namespace board
