// The host's side of the links: the serial port on a pseudo-terminal, and
// the IP stack stand-in's refusals.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "links/network/host_ip_stack.h"
#include "links/network/lan_interface.h"
#include "links/serial/serial_port.h"
#include "tests/platform/ose/kernel_fixture.h"

namespace links {
namespace links_test {

constexpr SerialSettings k19200{19200, 0, 1, 1, 0, 10};

// The port and its transmit process run in a kernel; the test's body is
// a process of the reader's priority.
class SerialPortTest : public ose::testing::KernelTest {
protected:
    void inKernel(const std::function<void(CSerialPort&)>& body) {
        spawn("reader", 6, [&] {
            CSerialPort port;
            ASSERT_EQ(port.Open(kSerialDriverName, 1, k19200), 0);
            body(port);
        });
        const auto result = run();
        EXPECT_EQ(result.outcome, ose::host::RunOutcome::all_ended) << result.report;
    }
};

TEST_F(SerialPortTest, TheLineIsAPseudoTerminalThatCarriesBytesBothWays) {
    inKernel([](CSerialPort& port) {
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
    });
}

TEST(SerialPortDriverTest, OnlyTheSerialDriverOpens) {
    for (const char* driver : {"SCCETH", "", "SCCUARTX"}) {
        CSerialPort port;
        EXPECT_EQ(port.Open(driver, 1, k19200), -1) << driver;
        EXPECT_FALSE(port.IsOpen()) << driver;
    }
    CSerialPort port;
    EXPECT_EQ(port.Open(nullptr, 1, k19200), -1);
}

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

// Output goes out whether anybody listens or not: with nobody reading the
// terminal's side, far more than the line buffers still goes through, and
// every transmit credit comes back.
TEST_F(SerialPortTest, ALineNobodyReadsNeverHoldsTheOutputUp) {
    inKernel([](CSerialPort& port) {
        constexpr int kBlocks = 100;
        for (int i = 0; i < kBlocks; ++i) {
            SerialTransmitBlock* block = TakeSemaphoreSafe(port.transmitSemaphore, 1);
            std::memset(block->data, 'x', kTransmitCapacity);
            block->length = kTransmitCapacity;
            PostSignal(&port, block);
        }
        while (ose::get_sem(port.transmitSemaphore) < CSerialPort::kTransmitCredits) ose::delay(100);
        EXPECT_EQ(ose::get_sem(port.transmitSemaphore), CSerialPort::kTransmitCredits);
    });
}

// Input read with escaping on comes without its escapes, also when an
// escape is split across two writes.
TEST_F(SerialPortTest, ReadRemovesTheEscapesWhenEscapingIsOn) {
    inKernel([](CSerialPort& port) {
        port.SetEscaping(1);
        const int terminal = ::open(port.TerminalName().c_str(), O_RDWR | O_NOCTTY);
        ASSERT_EQ(::write(terminal, "a}", 2), 2);
        std::uint8_t received[8] = {};
        ASSERT_EQ(port.Read(received, sizeof received), 1);
        EXPECT_EQ(received[0], 'a');
        ASSERT_EQ(::write(terminal, "*b", 2), 2);
        ASSERT_EQ(port.Read(received, sizeof received), 2);
        EXPECT_EQ(received[0], 0x0A);
        EXPECT_EQ(received[1], 'b');
        ::close(terminal);
    });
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

}  // namespace links_test
}  // namespace links
