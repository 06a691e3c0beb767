// The serial port's byte escaping, and the IP stack stand-in's refusals and
// routes.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "links/network/host_ip_stack.h"
#include "links/network/lan_interface.h"
#include "links/serial/serial_port.h"

namespace links {
namespace links_test {

TEST(SerialEscapingTest, ControlBytesAndTheEscapeByteAreStuffedAndUnstuffed) {
    SerialTransmitBlock block;
    const std::uint8_t text[] = {0x0A, 0x7D, 0x41, 0x00, 0x1F, 0x20};
    std::memcpy(block.data, text, sizeof text);
    block.length = sizeof text;
    EscapeOutput(block);
    EXPECT_EQ(std::vector<std::uint8_t>(block.data, block.data + block.length),
              (std::vector<std::uint8_t>{0x7D, 0x2A, 0x7D, 0x5D, 0x41, 0x7D, 0x20, 0x7D, 0x3F, 0x20}));
    EXPECT_EQ(block.escaped, 1);
    EscapeOutput(block);
    EXPECT_EQ(block.length, 10u) << "an escaped block is not escaped twice";

    // An escape byte at the end of one piece applies to the next piece's
    // first byte.
    std::uint8_t pending = 0;
    std::uint8_t first[] = {'a', 0x7D};
    std::uint8_t second[] = {0x2A, 0x7D, 0x5D, 'b'};
    EXPECT_EQ(UnescapeInput(first, sizeof first, pending), 1u);
    EXPECT_EQ(pending, 1);
    ASSERT_EQ(UnescapeInput(second, sizeof second, pending), 3u);
    EXPECT_EQ(std::vector<std::uint8_t>(second, second + 3), (std::vector<std::uint8_t>{0x0A, 0x7D, 'b'}));
    EXPECT_EQ(pending, 0);
}

// A stack refuses what it cannot route: no usable unicast address, and for
// Ethernet a mask with holes.
TEST(HostIpStackTest, InterfacesWithoutAUsableAddressAreRefused) {
    struct Case {
        std::uint32_t linkType;
        std::uint32_t address;
        std::uint32_t mask;
        std::int32_t answer;
    };
    for (const Case& c : {Case{LinkType::ethernet, 0xC0A80002, 0xFFFFFF00, LanStatus::done},
                          Case{LinkType::ethernet, 0x00000000, 0xFFFFFF00, LanStatus::badAddress},
                          Case{LinkType::ethernet, 0x7F000001, 0xFFFFFF00, LanStatus::badAddress},
                          Case{LinkType::ethernet, 0xE0000001, 0xFFFFFF00, LanStatus::badAddress},
                          Case{LinkType::ethernet, 0xFFFFFFFF, 0xFFFFFF00, LanStatus::badAddress},
                          Case{LinkType::ethernet, 0xC0A80002, 0xFF00FF00, LanStatus::badAddress},
                          Case{LinkType::ethernet, 0xC0A80002, 0x00000000, LanStatus::badAddress},
                          Case{LinkType::ppp, 0xC0A86401, 0, LanStatus::done}}) {
        HostIpStack stack;
        const std::int32_t answer =
            stack.AddInterface({"if0", c.linkType, "DRIVER", 1, c.address, c.mask, c.address + 1, 9600, false});
        EXPECT_EQ(answer, c.answer) << DottedAddress(c.address) << " mask " << DottedAddress(c.mask);
        EXPECT_EQ(stack.Find("if0") != nullptr, c.answer == LanStatus::done);
    }
}

// The route through a PPP peer lives with the link: it goes when the link
// goes down, and one asked for late, once the link is down again, is not
// kept, so the route asked for at the next link-up is taken.
TEST(HostIpStackTest, TheRouteThroughAPppPeerGoesWithTheLink) {
    constexpr std::uint32_t kPeer = 0xC0A86402;
    HostIpStack stack;
    ASSERT_EQ(stack.AddInterface({"PPP0", LinkType::ppp, "SCCUART", 1, 0xC0A86401, 0, kPeer, 9600, false}),
              LanStatus::done);
    EXPECT_EQ(stack.AddRoute("", kPeer), LanStatus::done);
    EXPECT_EQ(stack.AddRoute("", kPeer), LanStatus::routeExists);
    stack.SetUp("PPP0", false);
    stack.DropRoutesThrough(kPeer);
    EXPECT_EQ(stack.AddRoute("", kPeer), LanStatus::done) << "asked late";
    EXPECT_TRUE(stack.Routes().empty());
    stack.SetUp("PPP0", true);
    EXPECT_EQ(stack.AddRoute("", kPeer), LanStatus::done) << "the next link-up";
    EXPECT_EQ(stack.Routes(), std::vector<std::uint32_t>{kPeer});
}

}  // namespace links_test
}  // namespace links
