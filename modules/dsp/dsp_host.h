#pragma once
// The host side of the signal processors' host interface. Each processor's
// eight host registers are a window of the host port (bus port 2); words
// of 24 bits move through three data registers, each transfer waiting for
// its status bit with a bounded count of status reads; host commands run
// a vector of the processor's program. CDspHost resets and tests the
// interface, downloads the bootstrap loader and a program image, and asks
// the program for its version. CDspModule adds the processors' shared
// interrupt: the modules are listed in attach order, and the host port's
// interrupt callback offers each interrupt to every listed module.

#include <cstdint>

#include "modules/base/signal_module.h"

namespace modules {

namespace DspStatus {
enum : std::int32_t {
    windowSilent = 0x2F0000,     // the interface test found no answer
    bootReplyWrong = 0x2F0001,   // the bootstrap loader's reply is not the check word
    programWordFailed = 0x2F0002,
    noWordReceived = 0x2F0003,
    transmitterBusy = 0x2F0004,
    commandNotTaken = 0x2F0005,
    notReady = 0x2F0006,
    badVector = 0x2F0007,
    busy = 0x2F0008,  // host flag 3 stayed set
};
}

// Host-register offsets within a window and the bits the firmware uses.
namespace HostRegister {
enum : std::uint32_t { icr = 0, cvr = 1, isr = 2, ivr = 3, high = 5, middle = 6, low = 7 };
}
namespace HostBits {
enum : std::uint8_t {
    receiveRequest = 0x01,  // ICR
    hostFlag0 = 0x08,       // ICR
    commandPending = 0x80,  // CVR
    wordWaiting = 0x01,     // ISR
    transmitEmpty = 0x02,   // ISR
    bothEmpty = 0x04,       // ISR
    hostFlag3 = 0x10,       // ISR: the program is busy
    request = 0x80,         // ISR
};
}

class CDspHost : public CSignalModule {
public:
    static constexpr std::uint32_t kProcessorClockHz = 25'788'416;
    // Host register 0x2B lies outside every processor's window.
    static constexpr std::int32_t kOutsideRegister = 0x2B;

    virtual void Attach(std::int32_t firstRegister);
    virtual void ResetDsp();
    virtual std::int32_t TestHostInterface();
    virtual std::int32_t LoadBoot(const std::uint32_t* cells, std::uint32_t count);
    virtual std::int32_t LoadProgram(const std::uint32_t* cells, std::uint32_t count);
    virtual std::int32_t ReadHostRegister(std::uint32_t reg, std::uint8_t* value);
    virtual std::int32_t ReadWord(std::uint32_t* word);
    virtual std::int32_t WriteWord(std::uint32_t word);
    virtual std::int32_t HostCommand(std::uint32_t vector, bool waitTransmit);
    virtual std::int32_t SendCommandWord(std::uint32_t vector, std::uint32_t word);

    void EnableHostInterrupt();
    void DisableHostInterrupt();
    std::int32_t ReadStatusWords(std::uint32_t* version, std::uint32_t* date);

    // Polls the busy flag (host flag 3) until it clears, at most the busy
    // poll limit; 0 or DspStatus::busy.
    std::int32_t WaitWhileBusy();
    // A data register read straight from the port's register window, as
    // the block readers do it (no status poll).
    std::uint8_t ReadDataRegister(std::uint32_t reg);
    // Tells the operator of a failure that nothing else reports (a failed
    // interface test or load).
    void ReportFault(const char* what, std::int32_t status) const;

    std::int32_t base = -1;
    std::uint32_t checkWord = 0x403;
    std::uint32_t checkMask = 0xFFF;
    std::uint32_t lastReply = 0;
    std::uint32_t readPollLimit = 20'000;
    std::uint32_t writePollLimit = 20'000;
    std::uint32_t commandPollLimit = 20'000;
    std::uint32_t readyPollLimit = 20'000;
    std::uint32_t bootWait = 10'000;
    std::uint32_t checkWait = 30'000;
    std::int32_t busyPollLimit = 100'000;

protected:
    std::uint8_t ReadRegister(std::uint32_t reg);
    void WriteRegister(std::uint32_t reg, std::uint8_t value);
    // Reads `reg` until (value & mask) is non-zero (`set`) or zero, at
    // most `limit` reads; answers whether it was seen.
    bool Poll(std::uint32_t reg, std::uint8_t mask, bool set, std::uint32_t limit);
    // ICR := (ICR & ~clear) | set, with external interrupts disabled.
    void ChangeControl(std::uint8_t clear, std::uint8_t set);
};

class CDspModule : public CDspHost {
public:
    void Attach(std::int32_t firstRegister) override;
    // Called from the interrupt process for every host interrupt; each
    // module checks its own request bit.
    virtual void OnHostInterrupt() = 0;
};

// The processor modules in attach order. The host port has eight windows,
// so the list holds eight; a module beyond them is not listed.
inline constexpr std::int32_t kDspModuleListCapacity = 8;
struct DspModuleTable {
    CDspModule* modules[kDspModuleListCapacity];
    std::int32_t count;
};
extern DspModuleTable DspModuleList;

// The host port's interrupt callback.
void DspHostInterruptFanOut();

}  // namespace modules
