#pragma once
// The communication processor's signal-processing functions as the
// receiver side uses them: a correlation job (FIR function descriptors
// over sample buffers in dual-port RAM) run on the function channel DSP1
// or DSP2, and its completion, reported by the interrupt process "DSPInt"
// as a message to the object that waits for it.
//
// The dual-port area (1,024 bytes from offset 0x200) and the buffer-pointer
// table (100 entries from offset 0xA00) are set up job by job and never
// freed. A correlation of n coefficients over m inputs gives L = m - n + 1
// outputs; output j is sum over k of a[k] * b[k + j] in Q15, so that for
// the speech encoder's 40 coefficients and 120 past samples output j
// belongs to lag 120 - j.
//
// Two things are bounded here that the hardware leaves open: a command
// whose flag never clears is given up after kCommandPolls reads (its run
// then reports 0x3B0001), and a run that completes only after its wait
// timed out is waited for again before the channel's next run touches
// the buffers, so that its late completion cannot be taken for the next
// run's.

#include <cstdint>

#include "receiver/runtime/generic.h"

namespace modules {

inline constexpr ose::SIGSELECT SIG_CPM_DSP1_DONE = 0x1A0000;
inline constexpr ose::SIGSELECT SIG_CPM_DSP2_DONE = 0x1A0001;

namespace CpmDspStatus {
enum : std::int32_t { noRoom = 0x3B0000, notCompleted = 0x3B0001 };
}

// A function descriptor as the communication processor reads it from main
// memory: 16 bytes, big-endian.
struct FunctionDescriptor {
    std::uint8_t bytes[16];
};

inline constexpr std::uint32_t kDualPortRam = 0xF0002000;
inline constexpr std::uint32_t kCpmDspAreaOffset = 0x200;
inline constexpr std::uint32_t kCpmDspAreaBytes = 1024;
inline constexpr std::uint32_t kPointerTableOffset = 0xA00;
inline constexpr std::int32_t kPointerTableEntries = 100;
inline constexpr std::uint32_t kCommandPolls = 100'000;

// The values every CCpmDsp shares, set by the first one constructed.
struct CpmDspShared {
    std::uint8_t initialised;
    std::uint8_t interruptAttached;
    std::uint32_t areaBase;  // processor addresses
    std::uint32_t areaSize;
    std::uint32_t nextFree;
    std::uint32_t pointerTable;
    std::int32_t capacity;
    std::int32_t count;
    std::uint32_t parameterAreas[2];
    receiver::CGeneric* waiting[2];
    // A run whose wait timed out and whose completion has not been taken.
    std::uint8_t lateRun[2];
};
extern CpmDspShared CpmDspState;

class CCpmDsp : public receiver::CGeneric {
public:
    static constexpr std::int32_t kOutputsPerDescriptor = 32;

    CCpmDsp();

    void AttachInterrupt();
    std::int32_t SetUpCorrelationJob(std::int32_t n, std::int32_t m, FunctionDescriptor** job, void** block);
    void InitDsp(std::int32_t channel, FunctionDescriptor* first);
    std::int32_t RunCorrelation(std::int32_t channel, const std::int16_t* a, const std::int16_t* b,
                                FunctionDescriptor* job);
    void StartDsp(std::int32_t channel);
    std::int32_t WaitDsp(std::int32_t channel, bool poll);

private:
    // Writes a command once the command flag is clear (the parameter
    // area set up first for INIT DSP); false when the flag never cleared.
    bool IssueCommand(std::uint32_t command, std::int32_t channel, FunctionDescriptor* first);
};

// The body of "DSPInt": serves both channels' completion events.
void DspInterruptProcessBody();

}  // namespace modules
