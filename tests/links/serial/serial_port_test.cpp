// The serial port client on the SCC UART driver and the simulated channel:
// reading with the rest kept, whole blocks handed over, escaping both ways,
// receive credits with the remote sender stopped and resumed, the drain, a
// failed open that leaves nothing behind and the other port's line open,
// and a close that leaves a port to open again.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "links/serial/serial_port.h"
#include "tests/links/channel/channel_fixture.h"

namespace links::channel::testing {
namespace serial_port_test {

// An active object of the test's own process: the port's reader or
// listener, whose messages wait in the test process's queue.
class Mailbox : public receiver::CGeneric {};

std::uint32_t nextLineStatus(const Mailbox& listener) {
    const ose::SIGSELECT selection[] = {1, receiver::stampedWith(SIG_SERIAL_LINE_STATUS, listener.ObjectIndex())};
    ose::Signal* signal = ose::receive_w_tmo(100, selection);
    if (signal == nullptr) return 0;
    const std::uint32_t bits = reinterpret_cast<SerialLineStatusMessage*>(signal)->bits;
    ose::free_buf(&signal);
    return bits;
}

// A block the line fills to its capacity, ending in an escape byte.
const std::string kFullBlockWithEscape = std::string(kReceiveCapacity - 1, 'a') + "}";

class SerialPortTest : public ChannelTest {
protected:
    SerialPortTest() { ose::biosInstall(kSerialDriverName, SccUartBiosEntry, 0); }
    ~SerialPortTest() override { ose::host::bios_uninstall(kSerialDriverName); }

    // Opens unit 1 with `handshake` and line feed as the termination
    // character, the test's process reading and listening, and runs `body`.
    void withPort(std::int32_t handshake, const std::function<void(CSerialPort&)>& body) {
        inKernel([&] {
            CSerialPort port;
            ASSERT_EQ(port.Open(kSerialDriverName, 1, 9600, 0, 0, 1, handshake, '\n'), 0);
            reader.Attach(ose::current_process());
            listener.Attach(ose::current_process());
            port.reader = &reader;
            port.session = &listener;
            body(port);
            receiver::CGeneric::Detach(&reader);
            receiver::CGeneric::Detach(&listener);
        });
    }
    std::string read(CSerialPort& port, std::size_t most) {
        std::string text(most, '\0');
        text.resize(static_cast<std::size_t>(port.Read(reinterpret_cast<std::uint8_t*>(text.data()), most)));
        return text;
    }
    void post(CSerialPort& port, const std::string& text) {
        SerialTransmitBlock* block = TakeSemaphoreSafe(port.transmitSemaphore, 1);
        std::memcpy(block->data, text.data(), text.size());
        block->length = static_cast<std::uint32_t>(text.size());
        PostSignal(&port, block);
    }

    Mailbox reader;
    Mailbox listener;
};

TEST_F(SerialPortTest, ReadKeepsTheRestAndEscapingWorksBothWays) {
    withPort(0, [&](CSerialPort& port) {
        fromLine(1, "0123456789abcdefghijklmn\n");
        EXPECT_EQ(read(port, 10), "0123456789");
        EXPECT_EQ(read(port, 100), "abcdefghijklmn\n");

        port.SetEscaping(1);
        fromLine(1, kFullBlockWithEscape);
        fromLine(1, "*b\n");
        EXPECT_EQ(read(port, 200), std::string(kReceiveCapacity - 1, 'a') + "\nb\n") << "an escape split across two blocks";
        post(port, "\n}A");
        ose::delay(5);
        EXPECT_EQ(lines[0]->sent, "}*}]A");
    });
}

// ReceiveMessage hands over each block as it came, unescaped across block
// ends; releasing them gives the credits back and lets the stopped remote
// sender on.
TEST_F(SerialPortTest, ReceiveMessageHandsOverWholeBlocksAndReleasingThemResumesTheSender) {
    withPort(1, [&](CSerialPort& port) {
        port.SetEscaping(1);
        fromLine(1, kFullBlockWithEscape);
        fromLine(1, "*b\n");
        for (int block = 3; block <= 38; ++block) fromLine(1, "x\n");
        ose::delay(5);
        EXPECT_TRUE(port.remoteStopped());
        std::vector<std::string> blocks;
        for (int block = 1; block <= 38; ++block) {
            SerialReceiveBlock* message = nullptr;
            ASSERT_EQ(port.ReceiveMessage(&message), 0);
            ASSERT_NE(message, nullptr);
            blocks.emplace_back(reinterpret_cast<const char*>(message->data), message->length);
            port.ReleaseMessage(message);
        }
        std::vector<std::string> expected{std::string(kReceiveCapacity - 1, 'a'), "\nb\n"};
        expected.resize(38, "x\n");
        EXPECT_EQ(blocks, expected);
        ose::delay(5);
        EXPECT_FALSE(port.remoteStopped());
        EXPECT_EQ(lines[0]->sent.back(), '\x11');
        EXPECT_EQ(ose::get_sem(port.receiveSemaphore), CSerialPort::kReceiveCredits);
    });
}

// Close gives back the unit, the port's processes and its credits, and the
// port opens again; with no unit open, or one closed behind the port's
// back, it answers -1 and still gives back what the port holds.
TEST_F(SerialPortTest, CloseLeavesAPortThatOpensAgain) {
    inKernel([&] {
        const std::uint32_t objects = receiver::AttachedObjectCount();
        CSerialPort port;
        EXPECT_EQ(port.Close(), -1) << "never opened";
        ASSERT_EQ(port.Open(kSerialDriverName, 1, 9600, 0, 0, 1, 0, -1), 0);
        EXPECT_EQ(port.Close(), 0);
        EXPECT_EQ(receiver::AttachedObjectCount(), objects);
        EXPECT_EQ(port.transmitSemaphore, nullptr);
        EXPECT_EQ(port.Close(), -1) << "closed already";

        ASSERT_EQ(port.Open(kSerialDriverName, 1, 9600, 0, 0, 1, 0, -1), 0) << "the unit was given back";
        post(port, "again");
        ose::delay(5);
        EXPECT_EQ(lines[0]->sent, "again");
        ASSERT_EQ(table().close(1), ose::bios::DriverResult::done);
        EXPECT_EQ(port.Close(), -1) << "the driver refuses";
        EXPECT_EQ(receiver::AttachedObjectCount(), objects);
        EXPECT_EQ(port.receiveSemaphore, nullptr);
    });
}

// Blocks still queued at the reader when the port closes, and one that the
// reader holds across the close: the port opened again hands over only
// what came after, by Read and by ReceiveMessage alike, and giving the old
// blocks back touches none of its credits.
TEST_F(SerialPortTest, APortOpenedAgainHandsOverNoBlockOfBeforeItsCloseAndOldBlocksTouchNothing) {
    withPort(0, [&](CSerialPort& port) {
        for (const bool wholeBlocks : {false, true}) {
            SCOPED_TRACE(wholeBlocks ? "ReceiveMessage" : "Read");
            fromLine(1, "held\n");
            SerialReceiveBlock* held = nullptr;
            ASSERT_EQ(port.ReceiveMessage(&held), 0);
            fromLine(1, "queued 1\n");
            fromLine(1, "queued 2\n");
            EXPECT_EQ(port.Close(), 0);
            ASSERT_EQ(port.Open(kSerialDriverName, 1, 9600, 0, 0, 1, 0, '\n'), 0);
            port.ReleaseMessage(held);
            fromLine(1, "after\n");
            if (wholeBlocks) {
                SerialReceiveBlock* block = nullptr;
                ASSERT_EQ(port.ReceiveMessage(&block), 0);
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(block->data), block->length), "after\n");
                port.ReleaseMessage(block);
            } else {
                EXPECT_EQ(read(port, 100), "after\n");
            }
            EXPECT_EQ(ose::get_sem(port.receiveSemaphore), CSerialPort::kReceiveCredits);
            EXPECT_EQ(ose::get_sem(port.transmitSemaphore), CSerialPort::kTransmitCredits);
        }
    });
}

TEST(SerialPortOpenTest, AnUnknownDriverDoesNotOpen) {
    ose::host::Kernel kernel(ose::host::KernelOptions{});
    ose::start(ose::create_process(ose::ProcessType::prioritized, "opener", [] {
        CSerialPort port;
        EXPECT_EQ(port.Open("NOSUCHDRIVER", 1, 9600, 0, 0, 1, 0, -1), -1);
    }, 4096, 6));
    EXPECT_EQ(kernel.run().outcome, ose::host::RunOutcome::all_ended);
}

// With XON/XOFF the 38th block admitted while none is read (12 credits
// left) stops the remote sender; the 51st is dropped and reported, never as
// an overrun; reading them gives the credits back and lets the sender on.
TEST_F(SerialPortTest, ReceiveCreditsStopAndResumeTheRemoteSender) {
    withPort(1, [&](CSerialPort& port) {
        for (int block = 1; block <= 37; ++block) fromLine(1, "x\n");
        EXPECT_EQ(lines[0]->sent.find('\x13'), std::string::npos);
        EXPECT_FALSE(port.remoteStopped());
        fromLine(1, "x\n");
        ose::delay(5);
        EXPECT_NE(lines[0]->sent.find('\x13'), std::string::npos);
        EXPECT_TRUE(port.remoteStopped());
        for (int block = 39; block <= 51; ++block) fromLine(1, "y\n");
        EXPECT_EQ(nextLineStatus(listener), kReceiveCreditsExhausted);
        EXPECT_EQ(nextLineStatus(listener), 0u);
        std::string expected;
        for (int block = 1; block <= 50; ++block) expected += block <= 38 ? "x\n" : "y\n";
        EXPECT_EQ(read(port, 200), expected);
        ose::delay(5);
        EXPECT_FALSE(port.remoteStopped());
        EXPECT_EQ(lines[0]->sent.back(), '\x11');
        EXPECT_EQ(ose::get_sem(port.receiveSemaphore), CSerialPort::kReceiveCredits);
    });
}

// The ring full and the transmit part waiting for a completion, a drain
// throws away the three blocks queued behind, with their credits.
TEST_F(SerialPortTest, ADrainThrowsAwayTheQueuedBlocks) {
    withPort(0, [&](CSerialPort& port) {
        lines[0]->blocked = true;
        for (const char* text : {"1", "2", "3", "4", "5"}) post(port, text);
        ose::delay(5);
        for (const char* text : {"a", "b", "c"}) post(port, text);
        port.RequestDrain();
        ose::delay(5);
        EXPECT_EQ(ose::get_sem(port.transmitSemaphore), CSerialPort::kTransmitCredits - 5);
        lines[0]->blocked = false;
        ose::delay(20);
        EXPECT_EQ(lines[0]->sent, "12345");
        EXPECT_EQ(ose::get_sem(port.transmitSemaphore), CSerialPort::kTransmitCredits);
    });
}

// A second port on the unit fails to open; destroying it leaves the first
// port's line open and nothing of its own behind.
TEST_F(SerialPortTest, AFailedOpenLeavesNothingAndClosesNoOtherPortsLine) {
    withPort(0, [&](CSerialPort& port) {
        const std::uint32_t objects = receiver::AttachedObjectCount();
        {
            CSerialPort second;
            EXPECT_EQ(second.Open(kSerialDriverName, 1, 9600, 0, 0, 1, 0, -1), -1);
        }
        EXPECT_EQ(receiver::AttachedObjectCount(), objects);
        post(port, "still open");
        ose::delay(5);
        EXPECT_EQ(lines[0]->sent, "still open");
    });
}

}  // namespace serial_port_test
}  // namespace links::channel::testing
