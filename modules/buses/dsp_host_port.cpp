/*
 * Gives access to the signal processors' host interfaces through memory-mapped words and one
 * control register in the board logic. Register transfers go straight to the bus; reset, clock,
 * open mark and loading line pass through control(), which needs PortCpldShadow to be set between
 * construction and Open. Open claims a global flag and marks the object that holds it. Interrupts
 * arrive in HostPortInterrupt, which runs the stored callback and then enables the source again.
 */
#include "modules/buses/dsp_host_port.h"

#include "modules/board/board_access.h"
#include "modules/board/cpld.h"
#include "modules/board/time_base_scale.h"

namespace modules {

std::uint8_t HostPortOpenFlag = 0;
std::uint32_t HostPortInterruptEnable = 0;
InterruptCallback HostPortCallback = nullptr;

namespace {

constexpr std::uint32_t kHostRegisters = 0x10010000;
constexpr std::uint32_t kHostControl = 0x10010311;
constexpr std::uint32_t kResetLine = 0x01;
constexpr std::uint32_t kOpenMark = 0x02;
constexpr std::uint32_t kFastClock = 0x08;
constexpr std::uint32_t kLoading = 0x10;
constexpr std::uint32_t kSlowClockLimit = 26'000'000;
constexpr std::uint32_t kFastClockLimit = 52'000'000;

// The register is written from its shadow, so bits outside the two masks keep their state; a bit
// named in both ends up set.
void control(std::uint32_t clear, std::uint32_t set) {
    CpldShadow& shadow = *PortCpldShadow;
    shadow.hostPortControl = (shadow.hostPortControl & ~clear) | set;
    WriteCpldByte(kHostControl, shadow.hostPortControl);
}

std::uint32_t registerAddress(std::int32_t reg) { return kHostRegisters + 4 * static_cast<std::uint32_t>(reg); }

}  // namespace

CDspHostPort::CDspHostPort() : CBusPort(2) { PortCpldShadow = nullptr; }

CDspHostPort::~CDspHostPort() { Close(); }

std::uint32_t CDspHostPort::Read(std::int32_t reg, std::uint8_t* value, std::int32_t) { return ReadByte(reg, value); }

std::uint32_t CDspHostPort::ReadByte(std::int32_t reg, std::uint8_t* value) {
    *value = static_cast<std::uint8_t>(BoardBus().read32(registerAddress(reg)) >> 24);
    return PortResult::ok;
}

std::uint32_t CDspHostPort::Write(std::int32_t reg, const std::uint8_t* value, std::int32_t) {
    return WriteByte(reg, *value);
}

std::uint32_t CDspHostPort::WriteByte(std::int32_t reg, std::uint8_t value) {
    BoardBus().write32(registerAddress(reg), static_cast<std::uint32_t>(value) << 24);
    return PortResult::ok;
}

std::uint32_t CDspHostPort::WriteRead(std::int32_t, const std::uint8_t*, std::int32_t, std::uint8_t*, std::int32_t) {
    return PortResult::notSupported;
}

std::uint32_t CDspHostPort::ResetDevice(std::int32_t reg) {
    static_cast<void>(BoardBus().read32(registerAddress(reg)));
    control(0, kResetLine);
    SpinFor(1000);
    control(kResetLine, 0);
    SpinFor(1000);
    return PortResult::ok;
}

std::uint32_t CDspHostPort::Reset() {
    // Steps through registers 0, 8 and so on up to 56, which makes eight resets with two waits
    // each.
    for (std::int32_t window = 0; window < 64; window += 8) ResetDevice(window);
    return PortResult::ok;
}

std::uint32_t CDspHostPort::SetClock(std::uint32_t frequency) {
    // 26 MHz itself still clears the fast bit, 40 MHz sets it, and 60 MHz is refused with the bit
    // unchanged.
    if (frequency <= kSlowClockLimit) {
        control(kFastClock, 0);
    } else if (frequency <= kFastClockLimit) {
        control(0, kFastClock);
    } else {
        return PortResult::hostPortClockNotAchievable;
    }
    return PortResult::ok;
}

std::uint32_t CDspHostPort::Open() {
    if (HostPortOpenFlag != 0) return PortResult::hostPortAlreadyOpen;
    HostPortOpenFlag = 1;
    open_ = 1;
    control(0, kOpenMark);
    Reset();
    SetClock(kSlowClockLimit);
    return PortResult::ok;
}

std::uint32_t CDspHostPort::Close() {
    // An object that did not win the global flag stops here, so it cannot release a port that
    // another object holds.
    if (open_ == 0) return PortResult::hostPortNotOpen;
    open_ = 0;
    HostPortOpenFlag = 0;
    control(kOpenMark, 0);
    SetClock(kSlowClockLimit);
    SetLoadingDone(0);
    return PortResult::ok;
}

std::uint32_t CDspHostPort::SetLoadingDone(std::int32_t done) {
    // The bit is the inverse of the argument: 0 sets it, so Close leaves the port marked as
    // loading.
    if (done == 0) {
        control(0, kLoading);
    } else {
        control(kLoading, 0);
    }
    return PortResult::ok;
}

std::uint32_t CDspHostPort::EnableInterrupt(std::int32_t on) {
    HostPortInterruptEnable = static_cast<std::uint32_t>(on & 1);
    CpldEnableIrqSource2(on & 1);
    return PortResult::ok;
}

std::uint32_t CDspHostPort::GetInterruptEnable(std::uint32_t* state) {
    *state = HostPortInterruptEnable;
    return PortResult::ok;
}

std::uint32_t CDspHostPort::SetInterruptCallback(InterruptCallback callback) {
    CpldInstallIrqHandler2(*PortCpldShadow, HostPortInterrupt);
    HostPortCallback = callback;
    return PortResult::ok;
}

void HostPortInterrupt() {
    // Without a callback the source is not enabled again. The enable state is read after the
    // callback, so a callback that calls EnableInterrupt(0) keeps the source off.
    if (HostPortCallback == nullptr) return;
    HostPortCallback();
    if (HostPortInterruptEnable != 0) CpldEnableIrqSource2(1);
}

}  // namespace modules
