#pragma once
// A signal processor behind its host interface, as the controller meets it
// through eight host registers:
//
//   0 ICR  0x01 receive-request interrupt enable, 0x08 host flag 0
//   1 CVR  0x80 host command pending, 0x7F vector
//   2 ISR  0x01 a word waits, 0x02 transmit registers empty, 0x04 both
//          sides' registers empty, 0x10 host flag 3 (busy), 0x80 request
//   3 IVR  interrupt vector (read and written back only)
//   5..7   the three bytes of a received word (the low one read last takes
//          it) and of a word to send (the low one written last sends it)
//
// After reset the processor takes a bootstrap block from the host (word
// count, load address, the words) and runs it: the bootstrap loader
// answers the check word the host sends next with that word, then stores
// the records of a program image ({memory space 1, 2 or 4, count 1 to 10,
// address, words}) until a space word 0, and starts the program. Which
// program runs is read from the image's data memory (program_layout.h); a
// malformed block or record, or an image of no known program, leaves the
// processor halted, taking words and answering nothing.
//
// The request output is raised when a word waits while the receive request
// is enabled; the board logic turns it into its interrupt source 2.
//
// Tests can make the interface misbehave: a transmitter that never
// empties, a host command that is never taken, a busy flag that stays set,
// or a program that stalls.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/board/dsp/dsp_program.h"
#include "platform/board/logic/host_window_device.h"

namespace board {

class SignalProcessor final : public HostWindowDevice, private ProcessorPort {
public:
    enum class Phase { bootstrap, loader, image, running, halted };

    SignalProcessor(SignalPath& path, std::function<void()> interruptRequest);
    ~SignalProcessor() override;

    std::uint8_t readRegister(int offset) override;
    void writeRegister(int offset, std::uint8_t value) override;
    void reset() override;

    // A host command as the program took it: its vector and the last word
    // the host wrote before it.
    struct HostCommandTaken {
        std::uint32_t vector;
        std::uint32_t word;
        bool operator==(const HostCommandTaken&) const = default;
    };
    const std::vector<HostCommandTaken>& commandsTaken() const { return commands_; }
    void forgetCommands() { commands_.clear(); }
    // Puts a word into the host's receive registers as the program would.
    void sendToHost(std::uint32_t word) { send(word); }

    void setTransmitterStuck(bool stuck) { transmitterStuck_ = stuck; }
    void setCommandStuck(bool stuck) { commandStuck_ = stuck; }
    void setBusyStuck(bool stuck) { busyStuck_ = stuck; }
    void stallProgram();

    Phase phase() const { return phase_; }
    DspProgram* program() { return program_.get(); }
    // Words the host has written since reset.
    std::uint32_t wordsReceived() const { return wordsReceived_; }
    std::size_t wordsWaiting() const { return output_.size(); }
    std::uint32_t dataWord(std::uint32_t space, std::uint32_t address) const override;
    std::uint32_t programWordsLoaded() const { return programWords_; }

private:
    void send(std::uint32_t word) override;
    void discardOutput() override;
    void setBusy(bool busy) override { busy_ = busy; }
    SignalPath& path() override { return path_; }

    std::uint8_t status() const;
    void receive(std::uint32_t word);
    void takeBootWord(std::uint32_t word);
    void takeImageWord(std::uint32_t word);
    void startProgram();
    void hostCommand(std::uint8_t command);
    void updateRequest();

    SignalPath& path_;
    std::function<void()> interruptRequest_;
    Phase phase_ = Phase::bootstrap;
    std::unique_ptr<DspProgram> program_;
    std::deque<std::uint32_t> output_;
    std::uint32_t lastRead_ = 0;
    std::uint8_t icr_ = 0;
    std::uint8_t cvr_ = 0;
    std::uint8_t ivr_ = 0x0F;
    std::uint8_t transmit_[2] = {};
    bool busy_ = false;
    bool request_ = false;
    bool transmitterStuck_ = false;
    bool commandStuck_ = false;
    bool busyStuck_ = false;
    std::uint32_t wordsReceived_ = 0;
    std::uint32_t lastWord_ = 0;
    std::vector<HostCommandTaken> commands_;
    // The block or record being taken: its words so far and how many it has.
    std::uint32_t header_[3] = {};
    std::uint32_t headerWords_ = 0;
    std::uint32_t dataLeft_ = 0;
    std::uint32_t nextAddress_ = 0;
    std::uint32_t programWords_ = 0;
    std::unordered_map<std::uint32_t, std::uint32_t> data_[2];
};

}  // namespace board
