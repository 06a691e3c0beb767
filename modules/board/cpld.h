#pragma once
// The board's programmable logic: RAM shadows of its write-only registers
// (every write sends the whole shadow), the control register with the
// module I2C bus selection, the interrupt-enable register, and the dispatch
// of its three interrupt sources by the interrupt process "CPLDIntProcess".

#include <cstdint>

#include "platform/ose/ose.h"

namespace modules {

inline constexpr std::uint32_t kCpldControl = 0x10000000;
inline constexpr std::uint32_t kCpldStrobe = 0x10002000;
// The 16-bit output latch: antenna number tens and units in the high
// byte, the AUX byte in the low byte (shadow: applicationRegister).
inline constexpr std::uint32_t kCpldAuxLatch = 0x10004000;
inline constexpr std::uint32_t kCpldLatch = 0x1000E000;
inline constexpr std::uint32_t kCpldProcessorRegisterA = 0x10010321;
inline constexpr std::uint32_t kCpldProcessorRegisterB = 0x10010331;
inline constexpr std::uint32_t kCpldIrqEnable = 0x10010341;
inline constexpr std::uint32_t kCpldStatus = 0x10010350;

// The shadows of the other write-only registers.
struct CpldShadow {
    std::uint32_t interruptProcess;  // "CPLDIntProcess"
    std::uint32_t strobe;
    std::uint32_t latch;
    std::uint32_t processorRegisterA;
    std::uint32_t applicationRegister;
    std::uint32_t byteBusControl;
    std::uint32_t hostPortControl;
    std::uint32_t processorRegisterB;
};

using CpldHandler = void (*)();

struct CpldIrqHandler {
    std::uint8_t installed;
    CpldHandler handler;
};

extern std::uint32_t CpldControlShadow;
extern std::uint32_t CpldIrqEnableShadow;
extern CpldIrqHandler CpldIrqHandlers[3];

// The two global pointers through which the shadow record is reached: the
// bus ports' and the module drivers' and application's.
extern CpldShadow* PortCpldShadow;
extern CpldShadow* DriverCpldShadow;

inline constexpr const char* kCpldProcessName = "CPLDIntProcess";
inline constexpr ose::OSVECTOR kCpldInterruptVector = 1;

void CpldInitInterrupts(CpldShadow& shadow);
void CpldSelectI2cBus(CpldShadow& shadow, std::int32_t bus);
void CpldSetControlBit0400(CpldShadow& shadow, std::int32_t on);
void CpldClearControlBit2000();
void CpldSetControlBit2000();
void CpldEnableIrqSource0(std::int32_t on);
void CpldEnableIrqSource1(std::int32_t on);
void CpldEnableIrqSource2(std::int32_t on);
void CpldSetIrqEnableField(CpldShadow& shadow, std::uint32_t value);
std::int8_t CpldInstallIrqHandler0(CpldShadow& shadow, CpldHandler handler);
std::int8_t CpldInstallIrqHandler1(CpldShadow& shadow, CpldHandler handler);
std::int8_t CpldInstallIrqHandler2(CpldShadow& shadow, CpldHandler handler);
void CpldInterruptProcessBody();

// Writes a byte register from its shadow field (the low 8 bits).
void WriteCpldByte(std::uint32_t address, std::uint32_t shadowValue);
// Sets (on non-zero) or clears `bits` of the strobe register, through its
// shadow with interrupts off: the tuning strobe and the squelch output
// line share the register.
void CpldSetStrobeBits(CpldShadow& shadow, std::uint32_t bits, std::int32_t on);

}  // namespace modules
