/*
 * Runs the controller board's battery reading, spare RAM and hardware trigger. Start sets up the
 * register bits, installs the interrupt handler and adds the battery test point. StartTriggerTimer
 * programs timer 1 for the rate and the cascaded pair for the count, and StopTriggerTimer halts
 * them. An interrupt arrives in OnCpldInterrupt, which passes it to the sink or the callback held
 * in the globals. The logic's registers are changed through the shared DriverCpldShadow, which
 * must point to a shadow before Start or the timer methods that use it run.
 */
#include "modules/small/processor_module.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "modules/board/board_access.h"

namespace modules {

namespace {

void postTrigger(TriggerSinkObject* sink) { sink->Post(receiver::NewMessage<receiver::CGenericMessage>(SIG_HW_TRIGGER)); }

}  // namespace

TriggerSinkObject* TriggerSink = nullptr;
void (*TriggerCallback)() = nullptr;
void (*TriggerPost)(TriggerSinkObject* sink) = postTrigger;

namespace {

constexpr std::uint8_t kBatteryLow = 29;
constexpr std::uint32_t kBatteryFull = 0x0400;
constexpr std::uint32_t kBatteryHalf = 0x0200;

constexpr std::uint32_t kTgcr = kInternalRegisters + 0x980;
constexpr std::uint32_t kTmr1 = kInternalRegisters + 0x990;
constexpr std::uint32_t kTrr1 = kInternalRegisters + 0x994;
constexpr std::uint32_t kTcn1 = kInternalRegisters + 0x99C;
constexpr std::uint32_t kTmr3 = kInternalRegisters + 0x9A0;
constexpr std::uint32_t kTmr4 = kInternalRegisters + 0x9A2;
constexpr std::uint32_t kTrr34 = kInternalRegisters + 0x9A4;
constexpr std::uint32_t kTcn34 = kInternalRegisters + 0x9AC;
constexpr std::uint32_t kTer1 = kInternalRegisters + 0x9B0;
constexpr std::uint32_t kTer2 = kInternalRegisters + 0x9B2;
constexpr std::uint16_t kRestartInternalClock = 0x000A;
constexpr std::uint16_t kCountInputPin = 0x0006;
constexpr std::uint16_t kCascade = 0x8000;
constexpr std::uint16_t kRunTimers = 0x1101;
constexpr std::uint32_t kHalfSystemClock = 12'894'208;

std::optional<CProcessorModule> processor;

// The first argument names the bits to keep, unlike registerA and registerB, whose first argument
// names the bits to clear.
void tgcr(std::uint16_t keep, std::uint16_t set) {
    auto& bus = BoardBus();
    bus.write16(kTgcr, static_cast<std::uint16_t>((bus.read16(kTgcr) & keep) | set));
}

void registerA(std::uint32_t clear, std::uint32_t set) {
    // The kept bits come from the shadow, not from the register, so a write that bypassed the
    // shadow would be undone by the next call here.
    CpldShadow& shadow = *DriverCpldShadow;
    shadow.processorRegisterA = (shadow.processorRegisterA & ~clear) | set;
    WriteCpldByte(kCpldProcessorRegisterA, shadow.processorRegisterA);
}

void registerB(std::uint32_t clear, std::uint32_t set) {
    CpldShadow& shadow = *DriverCpldShadow;
    shadow.processorRegisterB = (shadow.processorRegisterB & ~clear) | set;
    WriteCpldByte(kCpldProcessorRegisterB, shadow.processorRegisterB);
}

// Timer 1 on the system clock, restarting at its reference; timers 3 and 4
// cascaded, counting timer 1's output.
void prepareTimers() {
    auto& bus = BoardBus();
    // Clears the low four bits, among them timer 1's run bit from kRunTimers, so the timer stands
    // still while its mode and counter are written.
    tgcr(0xFFF0, 0);
    tgcr(0xFFFF, 0);
    bus.write16(kTmr1, kRestartInternalClock);
    bus.write16(kTcn1, 0);
}

void prepareCascade() {
    auto& bus = BoardBus();
    // Clears the upper byte, which holds the other two run bits and the cascade bit; the cascade
    // bit is then set again before the joint 32-bit counter is zeroed.
    tgcr(0x00FF, 0);
    tgcr(0xFFFF, kCascade);
    bus.write16(kTmr4, kCountInputPin);
    bus.write16(kTmr3, 0);
    bus.write32(kTcn34, 0);
}

}  // namespace

std::int32_t CProcessorModule::ReadTestPoint(std::int32_t) {
    const std::uint32_t status = BoardBus().read32(kCpldControl);
    // Only three levels can be told apart: 3000, 2500 or 2000. Against the limits 2250 and 3000
    // set in Start, only 2000 falls outside.
    if ((status & kBatteryFull) != 0) return 3000;
    return (status & kBatteryHalf) != 0 ? 2500 : 2000;
}

receiver::StatusRecord CProcessorModule::GetStatus() { return StatusWithText(kBatteryLow); }

void CProcessorModule::Start() {
    CpldSetControlBit0400(*DriverCpldShadow, 1);
    for (std::uint32_t bit : {0x01u, 0x02u, 0x04u, 0x08u}) registerA(0, bit);
    for (std::uint32_t bit : {0x10u, 0x20u, 0x40u, 0x80u}) registerA(bit, 0);
    CpldInstallIrqHandler1(*DriverCpldShadow, OnCpldInterrupt);
    auto* battery = new CTestPoint(this);
    battery->channel = 0;
    // The 11 characters and the closing zero make 12 bytes.
    std::memcpy(battery->name, "LI-BATTERY ", 12);
    const TestLimit limit = TestLimit::of(TestLimit::kDefault, 2250, 3000);
    battery->AddLimit(limit.bytes);
    // In channel order with the points of the identification memory, in
    // place of one of its own on the battery's channel.
    AddTestPoint(battery);
    SortTestPoints();
}

std::uint32_t CProcessorModule::AddMemoryToPool(ose::PROCESS pool) {
    if (poolFlag != 0) return 0;
    // The area ends at 0xD24F0 + 138,000 = 0xF4000, below the expansion RAM's start at 0x100000.
    ose::extend_pool(pool, kSpareRamStart, kSpareRamBytes);
    poolFlag = 1;
    return kSpareRamBytes;
}

void CProcessorModule::ResetTriggerTimer() {
    auto& bus = BoardBus();
    prepareTimers();
    bus.write16(kTrr1, 0);
    bus.write16(kTer1, 0xFFFF);
    prepareCascade();
    bus.write32(kTrr34, 0);
    bus.write16(kTer2, 0xFFFF);
}

void CProcessorModule::StartTriggerTimer(std::uint32_t frequency, std::uint32_t count) {
    auto& bus = BoardBus();
    prepareTimers();
    bus.write16(kTer1, 0xFFFF);
    prepareCascade();
    // Half the clock is divided because each trigger takes two edges of timer 1's output. A
    // frequency of 1000 gives 12,894; 257 or less gives the ceiling of 50,000, which still fits
    // the 16-bit register. Zero is handled apart to avoid a division by zero.
    const std::uint32_t reference = frequency == 0 ? 50'000 : std::clamp<std::uint32_t>(kHalfSystemClock / frequency, 3, 50'000);
    bus.write16(kTrr1, static_cast<std::uint16_t>(reference));
    // The product is formed in 64 bits so that a large count cannot wrap before it is limited. A
    // count of 100 makes 200 edges and writes 199; a count of 0 is treated as 1.
    const std::uint64_t edges = std::clamp<std::uint64_t>(2ull * count, 2, 1'000'000'000);
    bus.write32(kTrr34, static_cast<std::uint32_t>(edges - 1));
    tgcr(0xFFFF, 0);
    // The run bits are set only after both references are loaded, so no timer counts towards an
    // old value.
    tgcr(0xFFFF, kRunTimers);
    registerB(0, 0x02);
    registerB(0, 0x01);
}

void CProcessorModule::StopTriggerTimer() {
    tgcr(static_cast<std::uint16_t>(~kRunTimers), 0);
    BoardBus().write16(kTcn1, 0);
    registerB(0x02, 0);
}

void CProcessorModule::EnableInterruptSource0(std::int32_t on) { CpldEnableIrqSource0(on); }
void CProcessorModule::EnableInterruptSource1(std::int32_t on) { CpldEnableIrqSource1(on); }

std::int8_t CProcessorModule::InstallInterruptSource0Handler(CpldHandler handler) {
    return CpldInstallIrqHandler0(*DriverCpldShadow, handler);
}

void CProcessorModule::OnCpldInterrupt() {
    // Both globals are copied first, so the null test and the use see the same pointer. A sink
    // takes precedence: the callback is not called while one is set, even if TriggerPost is null.
    TriggerSinkObject* sink = TriggerSink;
    void (*callback)() = TriggerCallback;
    if (sink != nullptr) {
        if (TriggerPost != nullptr) TriggerPost(sink);
    } else if (callback != nullptr) {
        callback();
    }
    // Source 1 is enabled again on every path, also when there was neither sink nor callback.
    CpldEnableIrqSource1(1);
}

CModule* CreateProcessorModule(CModuleRegistry* registry, CIdMemory* reader, std::int32_t address,
                               ModuleIdentity* identity) {
    CProcessorModule& module = processor.emplace();
    module.TakeFromFactory(registry, reader, address, *identity, "PROCESSOR");
    return &module;
}

}  // namespace modules
