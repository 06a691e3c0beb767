#pragma once
// A program running on a simulated signal processor: a behavioural model
// of what the real program does at its host interface. The processor
// hands it the words the host writes and the host commands it issues; the
// program answers through the processor's port.

#include <cstdint>

#include "platform/board/dsp/signal_path.h"

namespace board {

// What a program sees of its processor.
class ProcessorPort {
public:
    // Puts a word into the host's receive registers (behind any waiting).
    virtual void send(std::uint32_t word) = 0;
    // Drops the words the host has not read yet.
    virtual void discardOutput() = 0;
    // Host flag 3, the program's busy flag.
    virtual void setBusy(bool busy) = 0;
    // A word of data memory X or Y as the image loaded it (0 where nothing was).
    virtual std::uint32_t dataWord(std::uint32_t space, std::uint32_t address) const = 0;
    virtual SignalPath& path() = 0;

protected:
    ~ProcessorPort() = default;
};

class DspProgram {
public:
    explicit DspProgram(ProcessorPort& port) : port_(port) {}
    virtual ~DspProgram() = default;
    DspProgram(const DspProgram&) = delete;
    DspProgram& operator=(const DspProgram&) = delete;

    // The program has been loaded and starts.
    virtual void start() = 0;
    // A word the host wrote; a host command that follows takes the last
    // one as its argument.
    virtual void onWord(std::uint32_t word) = 0;
    // Host command `vector` (the firmware's numbering: 0 at program
    // address 0x64).
    virtual void onHostCommand(std::uint32_t vector) = 0;
    // The host changed host flag 0.
    virtual void onHostFlag0(bool) {}
    // Makes the program stop answering, as a program that lost its way;
    // each program says what brings it back.
    virtual void stall() = 0;

protected:
    ProcessorPort& port_;
};

}  // namespace board
