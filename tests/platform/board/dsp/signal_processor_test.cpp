// A signal processor behind its host interface: the host bootstrap, the
// loader's check word and records, the program's start, and the request
// output.

#include <gtest/gtest.h>

#include <initializer_list>

#include "platform/board/dsp/program_layout.h"
#include "platform/board/dsp/signal_processor.h"
#include "platform/ose/ose_host.h"

namespace board {
namespace {

namespace layout = dsp;

class SignalProcessorTest : public ::testing::Test {
protected:
    // Sends 24-bit words as the host does: high byte to register 5, middle to 6, low to 7. The low
    // byte goes last because it completes the word.
    void write(std::initializer_list<std::uint32_t> words) {
        for (std::uint32_t word : words) {
            processor.writeRegister(5, static_cast<std::uint8_t>(word >> 16));
            processor.writeRegister(6, static_cast<std::uint8_t>(word >> 8));
            processor.writeRegister(7, static_cast<std::uint8_t>(word));
        }
    }
    std::uint32_t read() {
        // The first two bytes are read in statements of their own because C++ does not fix the
        // order in which the operands of | are evaluated, and register 7 has to be read last.
        const std::uint32_t high = processor.readRegister(5);
        const std::uint32_t middle = processor.readRegister(6);
        return high << 16 | middle << 8 | processor.readRegister(7);
    }
    // Bit 7 marks the command as pending and the low bits carry the vector plus 0x32: vector 14
    // gives 0x40 and is written as 0xC0. A vector above 0x4D would spill into bit 7.
    void hostCommand(std::uint32_t vector) { processor.writeRegister(1, static_cast<std::uint8_t>(0x80 | (vector + 0x32))); }
    void bootstrap() {
        // A bootstrap block is a word count, a load address and that many words; here two words
        // follow the address. The fifth word is the check word, which comes back unchanged.
        write({2, layout::kBootLoadAddress, 0x0C0000, 0x000000, 0x000403});
        ASSERT_EQ(read(), 0x000403u) << "the loader answers the check word";
    }

    ose::host::Kernel kernel{{.clock = ose::host::ClockMode::fast}};
    SignalPath path;
    // The counter and the path stand before the processor because its initializer uses the path
    // and its callback raises the counter.
    unsigned requests = 0;
    SignalProcessor processor{path, [this] { ++requests; }};
};

TEST_F(SignalProcessorTest, AProgramStartsAfterItsImageAndAnswersItsVersion) {
    bootstrap();
    EXPECT_EQ(processor.phase(), SignalProcessor::Phase::image);
    // A record is memory space, word count, address and data, and a 0 in place of a space ends the
    // image. Here three words go to X from address 0, the first naming the program, and two go to
    // program memory at 0x100; only these two are counted as program words.
    write({layout::kSpaceX, 3, 0, layout::ifProgramA, 0x0103, 0x120300, layout::kSpaceProgram, 2, 0x100, 7, 8, 0});
    ASSERT_EQ(processor.phase(), SignalProcessor::Phase::running);
    EXPECT_EQ(processor.programWordsLoaded(), 2u);
    EXPECT_EQ(read(), 0x0103u) << "the program's first word";
    hostCommand(14);
    EXPECT_EQ(read(), 0x0103u);
    EXPECT_EQ(read(), 0x120300u);
    EXPECT_EQ(processor.readRegister(2) & 0x01, 0) << "nothing waits";
}

TEST_F(SignalProcessorTest, MalformedBlocksRecordsAndUnknownProgramsLeaveItHalted) {
    // The second image is refused on its header alone, as no data follows the count of 11. In the
    // third, two words from 0xFFFF would reach 0x10000. The last is well formed and fails only on
    // its program word.
    const std::initializer_list<std::uint32_t> images[] = {
        {layout::kSpaceX + 2, 1, 0, 5},                     // no such memory space
        {layout::kSpaceY, 11, 0},                           // more than ten words
        {layout::kSpaceY, 2, 0xFFFF, 1, 2},                 // beyond the memory
        {layout::kSpaceX, 1, 0, 0x123456, 0},               // no known program
    };
    for (const auto& image : images) {
        // Each image leaves the processor halted, so it must be reset and bootstrapped again
        // before the next one.
        processor.reset();
        bootstrap();
        write(image);
        EXPECT_EQ(processor.phase(), SignalProcessor::Phase::halted);
        hostCommand(14);
        EXPECT_EQ(processor.wordsWaiting(), 0u);
    }
    processor.reset();
    write({0, 0xF00});
    EXPECT_EQ(processor.phase(), SignalProcessor::Phase::halted) << "a bootstrap block of no words";
}

TEST_F(SignalProcessorTest, TheRequestRisesWithAWaitingWordWhileEnabled) {
    bootstrap();
    write({layout::kSpaceX, 1, 0, layout::panoramaProgram, 0});
    ASSERT_EQ(processor.phase(), SignalProcessor::Phase::running);
    EXPECT_EQ(requests, 0u) << "the start word waits, but the request is not enabled";
    // Enabling the request while a word already waits raises it at once. Bit 7 of register 2 shows
    // the request and falls when the word is read.
    processor.writeRegister(0, 0x01);
    EXPECT_EQ(requests, 1u);
    EXPECT_EQ(processor.readRegister(2) & 0x80, 0x80);
    read();
    EXPECT_EQ(processor.readRegister(2) & 0x80, 0);
    hostCommand(14);
    EXPECT_EQ(requests, 2u);
    processor.writeRegister(0, 0x00);
    // The command's answer is still unread; clearing the enable bit alone takes the request away.
    EXPECT_EQ(processor.readRegister(2) & 0x80, 0);
}

TEST_F(SignalProcessorTest, AStuckTransmitterTakesNoWordAndAStuckCommandStaysPending) {
    processor.setTransmitterStuck(true);
    // Bits 1 and 2 stay clear while the transmitter is stuck, and words written meanwhile are not
    // counted as received.
    EXPECT_EQ(processor.readRegister(2) & 0x06, 0);
    write({2, 0xF00});
    EXPECT_EQ(processor.wordsReceived(), 0u);
    processor.setCommandStuck(true);
    hostCommand(3);
    EXPECT_EQ(processor.readRegister(1) & 0x80, 0x80);
    processor.setBusyStuck(true);
    EXPECT_EQ(processor.readRegister(2) & 0x10, 0x10);
}

}  // namespace
}  // namespace board
