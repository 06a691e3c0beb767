// The serial and Ethernet channels attend only the dual-port RAM they act
// on (parameter RAM, descriptor rings), wherever the driver puts the rings:
// the signal-processing functions' buffers elsewhere in dual-port RAM must
// move as plain memory, not word by word through every channel.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/board/processor/channels/scc_ethernet_channel.h"
#include "platform/board/processor/channels/scc_uart_channel.h"
#include "platform/board/processor/channels/smc_uart_channel.h"
#include "platform/board/processor/cpm/cpm_interrupt_controller.h"

namespace channel_attachment_test {

using Span = std::pair<std::uint32_t, std::uint32_t>;  // offsets, both inclusive

constexpr std::uint32_t kDualPortRam = 0x2000;
constexpr std::uint32_t kReceiveRing = 0x0800;
constexpr std::uint32_t kTransmitRing = 0x0900;

// The attended stretches of dual-port RAM.
std::vector<Span> attendedSpans(const board::InternalRegisterBlock& block) {
    std::vector<Span> spans;
    for (std::uint32_t offset = kDualPortRam; offset < board::InternalRegisterBlock::kSize; ++offset) {
        if (!block.attended(offset)) continue;
        if (!spans.empty() && spans.back().second + 1 == offset) {
            spans.back().second = offset;
        } else {
            spans.emplace_back(offset, offset);
        }
    }
    return spans;
}

struct ChannelCase {
    const char* name;
    std::function<std::shared_ptr<void>(board::InternalRegisterBlock&, board::CpmInterruptController&)> make;
    std::uint32_t parameterRam;
    std::vector<Span> attended;  // after the ring bases were written
};

TEST(ChannelAttachmentTest, AChannelAttendsOnlyItsParameterRamAndRingsWhereverTheDriverPutsThem) {
    const std::vector<ChannelCase> cases{
        {"SCC1 UART",
         [](auto& block, auto& interrupts) { return std::make_shared<board::SccUartChannel>(block, interrupts, 1); },
         0x3C00,
         {{0x2800, 0x2800 + 6 * 8 - 1}, {0x2900, 0x2900 + 4 * 8 - 1}, {0x3C00, 0x3CFF}}},
        {"SMC1 UART",
         [](auto& block, auto& interrupts) { return std::make_shared<board::SmcUartChannel>(block, interrupts); },
         0x3E80,
         {{0x2900, 0x2907}, {0x3E82, 0x3E83}}},
        {"SCC1 Ethernet",
         [](auto& block, auto& interrupts) { return std::make_shared<board::SccEthernetChannel>(block, interrupts); },
         0x3C00,
         {}},
    };
    for (const ChannelCase& c : cases) {
        SCOPED_TRACE(c.name);
        board::InternalRegisterBlock block;
        board::CpmInterruptController interrupts(block);
        const std::shared_ptr<void> channel = c.make(block, interrupts);
        // As a driver does, before it sets the channel's mode.
        block.write16(board::InternalRegisterBlock::kBase + c.parameterRam, kReceiveRing);
        block.write16(board::InternalRegisterBlock::kBase + c.parameterRam + 2, kTransmitRing);
        EXPECT_EQ(attendedSpans(block), c.attended);
    }
}

}  // namespace channel_attachment_test
