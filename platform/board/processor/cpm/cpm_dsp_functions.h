#pragma once
// The communication processor's signal-processing functions on its two
// function channels DSP1 and DSP2: INIT DSP (command 0x0D91 / 0x0DD1)
// takes the address of the channel's first function descriptor from the
// first word of its parameter area in dual-port RAM (0x1EC0 / 0x1FC0);
// START DSP (0x0C91 / 0x0CD1) runs the descriptor chain from there. The
// model knows the FIR function that correlation jobs use: for each output
// it takes the next input sample at the input pointer and sums the
// coefficients times the samples going back from it, circularly within
// the input buffer (coefficient 0 with the newest sample), in Q15:
// (sum + 0x4000) >> 15, saturated to 16 bits; the result goes to the
// output pointer, and both pointers of the job's pointer-table pair move
// on by one sample. Circular buffers lie on a boundary of the power of two
// at or above their size.
//
// A chain ends at a descriptor with control bit 0x80; its bit 0x20 sets
// the channel's event in the SDMA status register (0x01 DSP1, 0x02 DSP2)
// once the chain has run, which takes a time the test can set. The chain
// takes its inputs when it starts and writes its outputs when it ends;
// each start runs its own chain, so a slow run still ends (and writes its
// results) after a later start. Events unmasked in the SDMA mask register
// raise the SDMA source of the interrupt controller.

#include <cstdint>
#include <list>
#include <optional>
#include <vector>

#include "platform/board/dsp/model_timer.h"
#include "platform/board/processor/cpm/cpm_interrupt_controller.h"
#include "platform/board/processor/internal_register_block.h"

namespace board {

class CpmDspFunctions final : public InternalRegisterBlock::Peripheral {
public:
    static constexpr std::uint32_t kCpcr = 0x9C0;
    static constexpr std::uint32_t kSdsr = 0x908;
    static constexpr std::uint32_t kSdmr = 0x90C;
    static constexpr std::uint32_t kDualPortRam = 0x2000;
    static constexpr std::uint32_t kDualPortRamBytes = 0x2000;
    static constexpr std::uint32_t kSdmaSource = 0x00400000;

    CpmDspFunctions(InternalRegisterBlock& registers, CpmInterruptController& interrupts);

    void afterWrite(Address address) override;

    // How long a chain runs; by default 40 ns per multiplication.
    void setRunTime(std::optional<std::uint64_t> microseconds) { runTimeUs_ = microseconds; }
    unsigned chainsRun() const { return chainsRun_; }

private:
    // What a run leaves in dual-port RAM when it ends.
    struct Write {
        std::uint32_t offset;
        std::uint16_t value;
    };
    struct Run {
        unsigned channel;
        std::vector<Write> writes;
        bool event;
        ModelTimer timer;
    };

    void command(std::uint32_t word);
    void start(unsigned channel);
    void finish(Run& run);
    // Runs one descriptor into the run's writes; answers its control byte.
    std::uint8_t runDescriptor(Address address, Run& run, std::uint64_t* multiplications);
    void updateInterrupt();
    std::uint16_t dualPort16(std::uint32_t offset) const;
    void readDualPort(std::uint32_t at, std::uint32_t base, std::uint32_t sizeBytes, std::int16_t* words,
                      std::uint32_t count) const;
    void setDualPort16(std::uint32_t offset, std::uint16_t value);

    InternalRegisterBlock& registers_;
    CpmInterruptController& interrupts_;
    std::uint32_t firstDescriptor_[2] = {};
    std::list<Run> runs_;
    std::list<Run> finishedRuns_;
    // A descriptor's taps and input window, kept between descriptors so
    // that a run allocates nothing once they have grown.
    std::vector<std::int16_t> taps_;
    std::vector<std::int16_t> samples_;
    std::uint8_t events_ = 0;
    std::optional<std::uint64_t> runTimeUs_;
    unsigned chainsRun_ = 0;
};

}  // namespace board
