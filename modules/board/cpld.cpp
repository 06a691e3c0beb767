/*
 * Changes the logic's registers by merging bits into a RAM copy and writing the whole copy out,
 * and passes its interrupts on to installed handlers. CpldInitInterrupts must come first: it
 * resets the handler table and the control and enable shadows, and starts the interrupt process. A
 * driver then installs a handler and enables its source, and the process calls the handler when
 * the status register shows that source.
 */
#include "modules/board/cpld.h"

#include "modules/board/board_access.h"

namespace modules {

std::uint32_t CpldControlShadow = 0;
std::uint32_t CpldIrqEnableShadow = 0;
CpldIrqHandler CpldIrqHandlers[3] = {};
CpldShadow* PortCpldShadow = nullptr;
CpldShadow* DriverCpldShadow = nullptr;

namespace {

constexpr std::uint32_t kBusField = 0xC000;
constexpr std::uint32_t kControlFirst = 0x1B18;
constexpr std::uint32_t kControlAtStart = 0x1B20;
constexpr std::uint32_t kEnableField = 0x38;
constexpr std::uint32_t kSiel = kInternalRegisters + 0x018;
constexpr std::uint32_t kIrq1EdgeTriggered = 0x20000000;  // ED1
constexpr std::uint32_t kPapar = kInternalRegisters + 0x952;
constexpr std::uint32_t kPadir = kInternalRegisters + 0x950;

// One read-modify-write of the control register's shadow with interrupts
// off, the whole shadow written out.
void changeControl(std::uint32_t clear, std::uint32_t set) {
    ExternalInterruptsOff critical;
    CpldControlShadow = ((CpldControlShadow & ~clear) | set) & 0xFFFF;
    BoardBus().write32(kCpldControl, CpldControlShadow);
}

// Source bits 0 to 2 and the field 0x38 share this byte, so each caller clears just its own bits.
void changeEnable(std::uint32_t clear, std::uint32_t set) {
    ExternalInterruptsOff critical;
    CpldIrqEnableShadow = ((CpldIrqEnableShadow & ~clear) | set) & 0xFF;
    BoardBus().write8(kCpldIrqEnable, static_cast<std::uint8_t>(CpldIrqEnableShadow));
}

void enableSource(int source, std::int32_t on) {
    const std::uint32_t bit = 1u << source;
    changeEnable(bit, on != 0 ? bit : 0);
}

// The first handler keeps the source: a second install answers 0 and changes nothing until
// CpldInitInterrupts clears the flags.
std::int8_t install(int source, CpldHandler handler) {
    ExternalInterruptsOff critical;
    CpldIrqHandler& entry = CpldIrqHandlers[source];
    if (entry.installed != 0) return 0;
    entry.handler = handler;
    entry.installed = 1;
    return 1;
}

void modify16(std::uint32_t address, std::uint16_t clear, std::uint16_t set) {
    BoardBus().write16(address, static_cast<std::uint16_t>((BoardBus().read16(address) & ~clear) | set));
}

}  // namespace

void CpldInitInterrupts(CpldShadow& shadow) {
    // Handlers are forgotten and the sources switched off before the interrupt process starts, so
    // it cannot call an old entry.
    for (CpldIrqHandler& entry : CpldIrqHandlers) entry.installed = 0;
    CpldIrqEnableShadow = 0;
    BoardBus().write8(kCpldIrqEnable, 0);
    // With ED1 clear the line is level-sensitive, so a source still pending when it is enabled
    // again is not lost.
    BoardBus().write32(kSiel, BoardBus().read32(kSiel) & ~kIrq1EdgeTriggered);
    shadow.interruptProcess = ose::create_process(ose::ProcessType::interrupt, kCpldProcessName, CpldInterruptProcessBody,
                                                  100, 2, 0, 0, nullptr, kCpldInterruptVector, 0);
    ose::start(shadow.interruptProcess);
    changeControl(0xFFFF, kControlFirst);
    // Both values go out in turn. The second stays in the shadow, with the bus field 0 and bits
    // 0x0400 and 0x2000 clear.
    changeControl(0xFFFF, kControlAtStart);
    modify16(kPapar, 0, 0xFA00);
    // The two direction masks together cover the pins assigned above: 0x5000 | 0xAA00 is 0xFA00.
    modify16(kPadir, 0x5000, 0);
    modify16(kPadir, 0, 0xAA00);
}

void CpldSelectI2cBus(CpldShadow&, std::int32_t bus) {
    // Bus 1 gives 0x4000, 2 gives 0x8000 and 3 gives 0xC000; other numbers give 0.
    const std::uint32_t field = bus >= 1 && bus <= 3 ? static_cast<std::uint32_t>(bus) << 14 : 0;
    changeControl(kBusField, field);
}

void CpldSetControlBit0400(CpldShadow&, std::int32_t on) { changeControl(0x0400, on != 0 ? 0x0400 : 0); }
void CpldClearControlBit2000() { changeControl(0x2000, 0); }
void CpldSetControlBit2000() { changeControl(0, 0x2000); }
void CpldEnableIrqSource0(std::int32_t on) { enableSource(0, on); }
void CpldEnableIrqSource1(std::int32_t on) { enableSource(1, on); }
void CpldEnableIrqSource2(std::int32_t on) { enableSource(2, on); }

// The value's low three bits land in bits 3 to 5: 5 gives 0x28, and 9 is cut to 0x08.
void CpldSetIrqEnableField(CpldShadow&, std::uint32_t value) { changeEnable(kEnableField, (value << 3) & kEnableField); }

std::int8_t CpldInstallIrqHandler0(CpldShadow&, CpldHandler handler) { return install(0, handler); }
std::int8_t CpldInstallIrqHandler1(CpldShadow&, CpldHandler handler) { return install(1, handler); }
std::int8_t CpldInstallIrqHandler2(CpldShadow&, CpldHandler handler) { return install(2, handler); }

// A source is disabled before its handler runs; the handler enables it
// again once it has dealt with the event.
void CpldInterruptProcessBody() {
    const std::uint8_t status = BoardBus().read8(kCpldStatus);
    for (int source = 0; source < 3; ++source) {
        if ((status & (1u << source)) == 0) continue;
        // Disabling after the handler would undo the handler's own enable. A source without a
        // handler stays disabled from here on.
        enableSource(source, 0);
        if (CpldIrqHandlers[source].installed != 0) CpldIrqHandlers[source].handler();
    }
}

void WriteCpldByte(std::uint32_t address, std::uint32_t shadowValue) {
    BoardBus().write8(address, static_cast<std::uint8_t>(shadowValue));
}

void CpldSetStrobeBits(CpldShadow& shadow, std::uint32_t bits, std::int32_t on) {
    ExternalInterruptsOff critical;
    // With shadow 0x05 and bits 0x02, on gives 0x07 and off then gives 0x05 again.
    shadow.strobe = ((shadow.strobe & ~bits) | (on != 0 ? bits : 0)) & 0xFF;
    WriteCpldByte(kCpldStrobe, shadow.strobe);
}

}  // namespace modules
