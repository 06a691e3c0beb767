#pragma once
// The controller board seen as a module (type 0x0A, bus 0 address 0xD0):
// the backup battery as its one test point "LI-BATTERY ", the hardware
// measurement trigger on the programmable logic's interrupt source 1, the
// trigger timer built from the communication processor's timers 1, 3 and
// 4, and the board's spare RAM, given to a signal pool when no EXPANSION
// RAM is fitted.

#include "modules/base/module.h"
#include "modules/board/cpld.h"
#include "platform/ose/ose.h"
#include "receiver/runtime/generic.h"

namespace modules {

inline constexpr ose::SIGSELECT SIG_HW_TRIGGER = 0x1B0000;

// Where a hardware trigger goes: posted as SIG_HW_TRIGGER to the sink, or,
// without a sink, the callback is called. Both are set and cleared by the
// receiver hardware controller. The sink is the receiver side's active
// object; TriggerPost hands it the message through the object's Post.
using TriggerSinkObject = receiver::CGeneric;
extern TriggerSinkObject* TriggerSink;
extern void (*TriggerCallback)();
extern void (*TriggerPost)(TriggerSinkObject* sink);

class CProcessorModule final : public CModule {
public:
    static constexpr std::uint32_t kSpareRamStart = 0xD24F0;
    static constexpr std::uint32_t kSpareRamBytes = 138'000;

    std::int32_t ReadTestPoint(std::int32_t channel) override;
    void GetTestLimits(std::int32_t, std::int32_t*, std::int32_t*) override {}
    void Start() override;
    receiver::StatusRecord GetStatus() override;

    virtual std::uint32_t AddMemoryToPool(ose::PROCESS pool);
    // The controller board's serial number from its identity; 0 unknown.
    std::uint32_t GetSerialNumber() const { return identity.serialNumber(); }
    virtual void ResetTriggerTimer();
    virtual void StartTriggerTimer(std::uint32_t frequency, std::uint32_t count);
    virtual void StopTriggerTimer();
    virtual void EnableInterruptSource0(std::int32_t on);
    virtual void EnableInterruptSource1(std::int32_t on);
    virtual std::int8_t InstallInterruptSource0Handler(CpldHandler handler);

    static void OnCpldInterrupt();

    std::uint8_t poolFlag = 0;
    // The AUX output code of the last frequency band written; 1,000,000
    // (no band) makes the next frequency change write it again.
    std::uint32_t auxFrequencyCode = 0;
};

CModule* CreateProcessorModule(CModuleRegistry* registry, CIdMemory* reader, std::int32_t address,
                               ModuleIdentity* identity);

}  // namespace modules
