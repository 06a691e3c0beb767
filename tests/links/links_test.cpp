// The host's side of the links: the serial port on a pseudo-terminal, and
// the IP stack stand-in's refusals.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "links/network/host_ip_stack.h"
#include "links/network/lan_interface.h"
#include "links/serial/serial_port.h"

namespace links {
namespace {

constexpr SerialSettings k19200{19200, 0, 1, 1, 0, 10};

TEST(SerialPortTest, TheLineIsAPseudoTerminalThatCarriesBytesBothWays) {
    CSerialPort port;
    ASSERT_EQ(port.Open(kSerialDriverName, 1, k19200), 0);
    EXPECT_TRUE(port.TerminalName().starts_with("/dev/pts/")) << port.TerminalName();
    EXPECT_EQ(port.Open(kSerialDriverName, 1, k19200), -1) << "an open port is not opened again";
    const int terminal = ::open(port.TerminalName().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::write(terminal, "*IDN?\n", 6), 6);
    std::uint8_t received[16] = {};
    ASSERT_EQ(port.Read(received, sizeof received), 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(received), 6), "*IDN?\n");
    const std::uint8_t answer[] = {'O', 'K', '\n'};
    ASSERT_EQ(port.Write(answer, sizeof answer), 3);
    char back[4] = {};
    ASSERT_EQ(::read(terminal, back, 3), 3);
    EXPECT_EQ(std::string(back), "OK\n");
    ::close(terminal);
}

TEST(SerialPortTest, OnlyTheSerialDriverOpens) {
    for (const char* driver : {"SCCETH", "", "SCCUARTX"}) {
        CSerialPort port;
        EXPECT_EQ(port.Open(driver, 1, k19200), -1) << driver;
        EXPECT_FALSE(port.IsOpen()) << driver;
    }
    CSerialPort port;
    EXPECT_EQ(port.Open(nullptr, 1, k19200), -1);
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

}  // namespace
}  // namespace links
