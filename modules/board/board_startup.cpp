/*
 * Sets up the processor and the board's buses, and answers the kernel's errors while the system
 * runs. The start hooks program registers through BoardBus and BoardCore. ConstructHardwareObjects
 * builds the one static set of objects, and InitBoardHardware connects that set to the interrupts,
 * the shadow pointers and the registry, so it must run after the construction.
 */
#include "modules/board/board_startup.h"

#include <memory>

#include "modules/base/device_equipment_reports.h"
#include "modules/board/board_access.h"
#include "modules/board/module_test_points.h"
#include "modules/board/time_base_scale.h"
#include "modules/cpm_dsp/cpm_dsp.h"
#include "modules/dsp/dsp_host.h"
#include "receiver/runtime/time_base.h"

namespace modules {

namespace {

constexpr std::uint32_t kPlprcr = kInternalRegisters + 0x284;
constexpr std::uint32_t kOptionRegisters[] = {kInternalRegisters + 0x104, kInternalRegisters + 0x10C,
                                              kInternalRegisters + 0x114};
constexpr std::uint32_t kWaitStates[] = {2, 1, 1};
constexpr std::uint32_t kSccr = kInternalRegisters + 0x280;
constexpr std::uint32_t kCimr = kInternalRegisters + 0x948;
constexpr std::uint32_t kGsmrLScc2 = kInternalRegisters + 0xA20;

constexpr std::uint32_t kIcCst = 560;
constexpr std::uint32_t kDcCst = 568;
constexpr std::uint32_t kMiCtr = 784;
constexpr std::uint32_t kMiEpn = 787;
constexpr std::uint32_t kMiTwc = 789;
constexpr std::uint32_t kMiRpn = 790;
constexpr std::uint32_t kMdCtr = 792;
constexpr std::uint32_t kMCasid = 793;
constexpr std::uint32_t kMdEpn = 795;
constexpr std::uint32_t kMdTwc = 797;
constexpr std::uint32_t kMdRpn = 798;
constexpr std::uint32_t kTranslation = 0x30;  // MSR IR | DR
constexpr std::uint32_t kExternalInterrupts = 0x8000;

constexpr std::uint32_t kSystemResetVector = 0x100;
// An absolute branch to 0x500: opcode 0x48000000 plus the target plus 2, the absolute-address bit.
constexpr std::uint32_t kBranchToExternalInterrupt = 0x48000502;

constexpr std::array<TlbEntry, kTlbEntries> buildTable() {
    std::array<TlbEntry, kTlbEntries> table{};
    table[0] = {0x00000200, 0x000009FD, 0x0000000D};
    table[1] = {0x10000200, 0x100009FF, 0x00000017};
    table[2] = {0x20000200, 0x004009F3, 0x00000003};
    table[3] = {0xF0000200, 0xF00009FF, 0x00000013};
    // Sixteen steps of 0x00800000 reach from 0xF8000000 to the top of the address space, each
    // mapped onto itself: k = 3 gives base 0xF9800000, EPN 0xF9800200 and RPN 0xF9800CFD.
    for (std::uint32_t k = 0; k < 16; ++k) {
        const std::uint32_t base = 0xF8000000 + k * 0x00800000;
        table[4 + k] = {base | 0x200, base | 0xCFD, 0x0000000F};
    }
    return table;
}

void modify32(std::uint32_t address, std::uint32_t clear, std::uint32_t set) {
    BoardBus().write32(address, (BoardBus().read32(address) & ~clear) | set);
}

std::unique_ptr<HardwareObjects> hardware;
bool reserveGiven = false;

}  // namespace

std::array<TlbEntry, kTlbEntries> MmuTable = buildTable();
CModuleRegistry* ModuleRegistry = nullptr;

// Rounds down to 4 KB and moves one page up: 0x003FF5A0 gives 0x003FF000, then 0x00400000.
std::uint32_t LcdFramePage() { return (kLcdFrameArea & ~0xFFFu) + 0x1000; }

void SetUpClocksAndChipSelects() {
    const std::uint32_t plprcr = BoardBus().read32(kPlprcr);
    // The wait states go to bits 4 to 7, so 2 becomes 0x20. They are in place before the clock
    // multiplier changes below.
    for (std::size_t i = 0; i < 3; ++i) modify32(kOptionRegisters[i], 0xF0, kWaitStates[i] << 4);
    modify32(kSccr, 0x1F, 0x14);
    // The low 20 bits are kept and the multiplier fills the upper 12: 0x312 << 20 is 0x31200000.
    BoardBus().write32(kPlprcr, (plprcr & 0x000FFFFF) | (kSystemClockMultiplier << 20));
}

void StopScc2Channel() {
    // The interrupt is masked before the channel is stopped, so that stopping it cannot deliver
    // one.
    modify32(kCimr, 0x20000000, 0);
    modify32(kGsmrLScc2, 0x10, 0);
    modify32(kGsmrLScc2, 0x20, 0);
}

void SetUpMmu() {
    board::ProcessorCore& core = BoardCore();
    const std::uint32_t msr = core.readMsr();
    // Translation is off while the entries are replaced, so no access goes through a half-filled
    // TLB. It is switched on at the end even if it was off before.
    core.writeMsr(msr & ~kTranslation);
    core.invalidateTlb();
    core.writeSpr(kMCasid, 0);
    core.writeSpr(kMiCtr, 0x00001F00);
    core.writeSpr(kMdCtr, 0x00001F00);
    MmuTable[2].rpn = (MmuTable[2].rpn & 0xFFF) | LcdFramePage();
    for (const TlbEntry& entry : MmuTable) {
        core.writeSpr(kMdEpn, entry.epn);
        core.writeSpr(kMiEpn, entry.epn);
        core.writeSpr(kMdTwc, entry.twc);
        core.writeSpr(kMiTwc, entry.twc);
        // On this processor family the write to the RPN register loads the entry, so EPN and TWC
        // must already be in place.
        core.writeSpr(kMdRpn, entry.rpn);
        core.writeSpr(kMiRpn, entry.rpn);
    }
    core.writeMsr(msr | kTranslation);
}

void EnableCaches() {
    for (std::uint32_t command : {0x0A000000u, 0x0C000000u, 0x02000000u}) {
        BoardCore().writeSpr(kIcCst, command);
        BoardCore().writeSpr(kDcCst, command);
    }
}

// The caches come after the MMU, whose entries decide which pages may be cached. RunStartHooks
// stops at the null entry, so that one must stay last.
const StartHook kStartHooks[] = {SetUpClocksAndChipSelects, StopScc2Channel, SetUpMmu, EnableCaches, nullptr};

void RunStartHooks() {
    for (const StartHook* hook = kStartHooks; *hook != nullptr; ++hook) (*hook)();
}

// As at image start: the signal processors' module list and the
// communication processor's DSP area are empty again.
void ConstructHardwareObjects() {
    hardware = std::make_unique<HardwareObjects>();
    hardware->registry.SetDevice(&TheDeviceEquipmentReports());
    receiver::SetTestPointFinder(FindModuleTestPoint);
    reserveGiven = false;
    DspModuleList = {};
    CpmDspState = {};
}

// The ports close as they go; the registry and the shadow record stay.
void DestructHardwareObjects() {
    if (!hardware) return;
    hardware->bitSerial.Close();
    hardware->hostPort.Close();
    hardware->byteBus.Close();
    hardware->i2cBus.Close();
}

// Needs an earlier ConstructHardwareObjects; the objects outlive DestructHardwareObjects, which
// just closes the ports.
HardwareObjects& Hardware() { return *hardware; }

void InitBoardHardware() {
    HardwareObjects& objects = *hardware;
    CpldInitInterrupts(objects.shadow);
    BoardBus().write32(kSystemResetVector, kBranchToExternalInterrupt);
    SetTimeBaseScale(kTimeBaseFrequencyHz);
    receiver::SystemClockKhz = 25'788;
    // The bus ports reach the shadow through this pointer, so it is set before they open.
    PortCpldShadow = &objects.shadow;
    SetUpCpm(objects.i2cBus);
    objects.i2cBus.Open();
    objects.byteBus.Open();
    objects.hostPort.Open();
    objects.bitSerial.Open();
    DriverCpldShadow = &objects.shadow;
    objects.registry.AddPort(&objects.i2cBus);
    objects.registry.AddPort(&objects.byteBus);
    objects.registry.AddPort(&objects.hostPort);
    objects.registry.AddPort(&objects.bitSerial);
}

// The one-shot flag is tested and set inside the critical section, so that
// two errors arriving together cannot both take the reserve.
std::uint32_t KernelErrorHook(std::uint32_t calledByUser, std::uint32_t code, std::uint32_t extra) {
    // The low 16 bits tell the kind: 0x80000012 counts as 0x12.
    const std::uint32_t kind = code & 0xFFFF;
    if (calledByUser != 0 || (kind != 0x12 && kind != 0x20)) return 0;
    {
        ExternalInterruptsOff critical;
        if (reserveGiven) return 0;
        reserveGiven = true;
        ose::extend_pool(extra, kMemoryReserveAddress, kMemoryReserveBytes);
    }
    ose::PROCESS emergency = ose::no_process;
    // If the process is not found the answer is still 1, as the pool has already been extended.
    if (ose::hunt(kEmergencyProcessName, 0, &emergency, nullptr)) ose::signal_fsem(emergency);
    return 1;
}

}  // namespace modules
