// The output part of a serial session on a real pseudo-terminal line:
// responses in transmit blocks of 1661 bytes, escaped by the port when
// byte escaping is on while every CR LF goes out as it is, service
// requests in blocks of their own, and the line's events turned into
// errors or a drain.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "links/serial/serial_port.h"
#include "remote/session/serial_session.h"
#include "remote/status/scpi_status.h"
#include "remote/status/status_signals.h"
#include "tests/platform/ose/kernel_fixture.h"
#include "tests/remote/error_queue.h"

namespace remote::testing {
namespace serial_session_test {

constexpr links::SerialSettings kLine9600{9600, 0, 0, 1, 0, 10};

// A port that notes every transmit block it is handed, as it stands before
// the port escapes it.
class BlockNotingPort : public links::CSerialPort {
public:
    std::int32_t HandleSignal(receiver::CGenericMessage* message) override {
        if (receiver::messageNumberOf(message->signalNumber) == links::SIG_SERIAL_TX_DATA) {
            const auto* block = static_cast<links::SerialTransmitBlock*>(message);
            blocks.emplace_back(reinterpret_cast<const char*>(block->data), block->length);
        }
        return links::CSerialPort::HandleSignal(message);
    }
    std::vector<std::string> blocks;
};

template <typename M, typename... Arguments>
void callStatusPart(CScpiStatus& status, Arguments&&... arguments) {
    auto* message = receiver::NewMessage<M>(std::forward<Arguments>(arguments)...);
    status.Call(message);
    receiver::DeleteMessage(message);
}

std::string readTerminal(int terminal, std::size_t expected) {
    std::string received;
    while (received.size() < expected) {
        pollfd ready{terminal, POLLIN, 0};
        if (::poll(&ready, 1, 10000) <= 0) break;
        char piece[4096];
        const ssize_t got = ::read(terminal, piece, sizeof piece);
        if (got <= 0) break;
        received.append(piece, static_cast<std::size_t>(got));
    }
    return received;
}

class SerialSessionTest : public ose::testing::KernelTest {
protected:
    // Runs `body` on a connected session while the terminal's side reads
    // `expected` bytes; answers what it read.
    std::string exchange(std::size_t expected, const std::function<void()>& body) {
        std::string received;
        std::thread peer;
        spawn("reader", 6, [&] {
            port = std::make_unique<BlockNotingPort>();
            ASSERT_EQ(port->Open(links::kSerialDriverName, 1, kLine9600), 0);
            const int terminal = ::open(port->TerminalName().c_str(), O_RDWR | O_NOCTTY);
            peer = std::thread([&] { received = readTerminal(terminal, expected); });
            session.SetStatusPart(&status);
            status.SetSession(&session);
            session.Connect(reinterpret_cast<std::intptr_t>(port.get()));
            const ose::PROCESS output = receiver::CGeneric::StartProcess(2000, 5, &session, nullptr);
            ose::start(output);
            status.Attach(output);
            body();
            session.Close();
            receiver::CGeneric::Detach(&status);
            receiver::CGeneric::Detach(&session);
            ose::kill_proc(output);
            peer.join();
            ::close(terminal);
            port.reset();
        });
        const auto result = run();
        EXPECT_EQ(result.outcome, ose::host::RunOutcome::all_ended) << result.report;
        return received;
    }

    void respond(const std::string& text) { session.Respond(text.data(), text.size()); }
    void answer(const std::string& text) {
        session.BeginResponse();
        respond(text);
        session.EndResponse();
    }

    std::unique_ptr<BlockNotingPort> port;
    CSerialSession session;
    CScpiStatus status;
};

TEST_F(SerialSessionTest, EscapesTheResponseTextButNeverItsTerminator) {
    std::vector<std::string> blocks;
    const std::string received = exchange(11, [&] {
        port->SetEscaping(1);
        answer("a}\tb");
        answer("c");
        blocks = port->blocks;
    });
    EXPECT_EQ(received, "a}]})b\r\nc\r\n");
    EXPECT_EQ(blocks, (std::vector<std::string>{"a}\tb", "\r\n", "c", "\r\n"}));
}

// 1661 bytes fill one block exactly; a further unit's ';' starts the next.
TEST_F(SerialSessionTest, FillsEachBlockToItsCapacity) {
    const std::string full(1661, 'x');
    std::vector<std::size_t> sizes;
    const std::string received = exchange(1661 + 2 + 1661 + 1 + 1 + 2, [&] {
        answer(full);
        session.BeginResponse();
        respond(full);
        respond("y");
        session.EndResponse();
        for (const std::string& block : port->blocks) sizes.push_back(block.size());
    });
    EXPECT_EQ(sizes, (std::vector<std::size_t>{1661, 2, 1661, 2, 2}));
    EXPECT_EQ(received, full + "\r\n" + full + ";y\r\n");
}

// Idle, the request goes out at once as "&SRQ" and CR LF in two blocks;
// during a response it follows the response's terminator.
TEST_F(SerialSessionTest, AnnouncesServiceRequestsInBlocksOfTheirOwn) {
    std::vector<std::string> blocks;
    const std::string expected = "&SRQ\r\n&068\r\n1\r\n&SRQ\r\n";
    const std::string received = exchange(expected.size(), [&] {
        callStatusPart<StatusSettingMessage>(status, std::uint8_t{0}, kPartEnable, kErrorQueueNotEmpty);
        callStatusPart<CErrorMessage>(status, std::uint8_t{11}, nullptr);
        session.SerialPoll();
        callStatusPart<StatusMessage>(status, SIG_STATUS_CLEAR);
        session.BeginResponse();
        respond("1");
        callStatusPart<CErrorMessage>(status, std::uint8_t{11}, nullptr);
        session.EndResponse();
        blocks = port->blocks;
    });
    EXPECT_EQ(received, expected);
    EXPECT_EQ(blocks, (std::vector<std::string>{"&SRQ", "\r\n", "&068", "\r\n", "1", "\r\n", "&SRQ", "\r\n"}));
}

TEST_F(SerialSessionTest, LineErrorsBecomeErrorQueueEntriesInTheirOrder) {
    std::vector<std::string> queued;
    exchange(0, [&] {
        for (const std::uint32_t bits : {0x10003u, 0x0001u, 0x0007u, 0x10004u, 0x10000u}) {
            port->OnDriverEvent(bits);
        }
        ose::delay(10);
        queued = PopErrors(status);
    });
    EXPECT_EQ(queued, (std::vector<std::string>{"-361,\"Parity error in program message\"",
                                                "-362,\"Framing error in program message\"",
                                                "-363,\"Input buffer overrun\""}));
}

// A break throws away the blocks still queued for the line, and their
// credits come back; no error is queued for it.
TEST_F(SerialSessionTest, ABreakDrainsThePendingOutput) {
    std::int32_t creditsAfter = 0;
    std::vector<std::string> queued;
    std::string received = exchange(3, [&] {
        ose::set_pri_for(port->OwnerProcess(), 20);
        answer("lost");
        port->OnDriverEvent(0x10008);
        ose::delay(10);
        ose::set_pri_for(port->OwnerProcess(), 3);
        answer("ok");
        ose::delay(10);
        creditsAfter = ose::get_sem(port->transmitSemaphore);
        queued = PopErrors(status);
    });
    EXPECT_EQ(received, "ok\r\n");
    EXPECT_EQ(creditsAfter, links::CSerialPort::kTransmitCredits - 1) << "only the current block holds a credit";
    EXPECT_TRUE(queued.empty());
}

}  // namespace serial_session_test
}  // namespace remote::testing
