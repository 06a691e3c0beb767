// The output part of a TCP session on a real connection: responses in
// send buffers of one segment, the CR LF terminator, service requests and
// the serial poll as lines of their own, discarded output, and the
// EXTension bits that queries clear.

#include <gtest/gtest.h>

#include <netinet/in.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/host_binding.h"
#include "remote/session/lan_session.h"
#include "remote/status/scpi_status.h"
#include "remote/status/status_signals.h"
#include "tests/platform/net/tcp_client.h"
#include "tests/platform/ose/kernel_fixture.h"
#include "tests/support/patience.h"

namespace remote::testing {
namespace {

constexpr std::uint16_t kFirmwarePort = 5555;

class RecordingLanSession : public CLanSession {
public:
    std::vector<std::uint32_t> flushed;

protected:
    void Flush() override {
        if (BufferedBytes() > 0) flushed.push_back(BufferedBytes());
        CLanSession::Flush();
    }
};

template <typename M, typename... Arguments>
void callStatus(CScpiStatus& status, Arguments&&... arguments) {
    auto* message = receiver::NewMessage<M>(std::forward<Arguments>(arguments)...);
    status.Call(message);
    receiver::DeleteMessage(message);
}

// The session's output process and status part on an accepted connection;
// the test body runs in a process of the reader's priority, and the peer
// reads on a host thread.
class LanSessionTest : public ose::testing::KernelTest {
protected:
    LanSessionTest() : hostPort(net::testing::freeHostPort()) {
        net::host::SetListenAddress(INADDR_LOOPBACK);
        net::host::MapPort(kFirmwarePort, hostPort);
    }
    ~LanSessionTest() override { net::host::ResetBindings(); }

    // Runs `body` on a connected session while the peer, on a host thread,
    // does `peerBody` with its end of the connection.
    void withPeer(const std::function<void(net::testing::TcpClient&)>& peerBody, const std::function<void()>& body) {
        std::thread peer;
        spawn("reader", 6, [&] {
            const net::Socket listening = net::socket(net::kFamilyInternet, net::kTypeStream, 0);
            const net::SocketAddress address = net::InternetAddress(0, kFirmwarePort);
            net::bind(listening, &address, sizeof address);
            net::listen(listening, 1);
            peer = std::thread([&] {
                net::testing::TcpClient client(hostPort);
                peerBody(client);
            });
            const net::Socket connection = net::accept(listening, nullptr, nullptr);
            // Little room on the host, so that a peer that reads nothing
            // holds a send up soon.
            const int sendBuffer = 4096;
            net::setsockopt(connection, net::kLevelSocket, net::kOptionSendBuffer, &sendBuffer, sizeof sendBuffer);
            session.SetStatusPart(&status);
            status.SetSession(&session);
            session.Connect(connection);
            const ose::PROCESS output = receiver::CGeneric::StartProcess(2000, 5, &session, nullptr);
            ose::start(output);
            status.Attach(output);
            body();
            session.Close();
            receiver::CGeneric::Detach(&status);
            receiver::CGeneric::Detach(&session);
            ose::kill_proc(output);
            peer.join();
            net::close(connection);
            net::close(listening);
        });
        const auto result = run();
        EXPECT_EQ(result.outcome, ose::host::RunOutcome::all_ended) << result.report;
        EXPECT_EQ(ose::host::buffer_leak_report(), "");
    }

    // Runs `body` on a connected session while the peer reads `expected`
    // bytes; answers what the peer read.
    std::string exchange(std::size_t expected, const std::function<void()>& body) {
        std::string received;
        withPeer([&](net::testing::TcpClient& client) { received = client.readBytes(expected); }, body);
        return received;
    }

    void respond(const std::string& text) { session.Respond(text.data(), text.size()); }

    std::uint16_t hostPort;
    RecordingLanSession session;
    CScpiStatus status;
};

TEST_F(LanSessionTest, SendsResponsesInSegmentBuffersAndEndsEachWithCrLf) {
    const std::string first(1460, 'a');
    const std::string second(3000, 'b');
    const std::string received = exchange(1462 + 3002, [&] {
        session.BeginResponse();
        respond(first);
        session.EndResponse();
        session.BeginResponse();
        respond(second);
        session.EndResponse();
    });
    EXPECT_EQ(received, first + "\r\n" + second + "\r\n");
    EXPECT_EQ(session.flushed, (std::vector<std::uint32_t>{1460, 2, 1460, 1460, 82}));
}

// A service request goes out at once while no response is being
// assembled, after the response's terminator otherwise; the serial poll
// re-arms it.
TEST_F(LanSessionTest, AnnouncesServiceRequestsAndAnswersTheSerialPoll) {
    const std::string expected = "&SRQ\r\n&068\r\n1\r\n&SRQ\r\n";
    const std::string received = exchange(expected.size(), [&] {
        callStatus<StatusSettingMessage>(status, std::uint8_t{0}, kPartEnable, kErrorQueueNotEmpty);
        callStatus<CErrorMessage>(status, std::uint8_t{11}, nullptr);
        session.SerialPoll();
        callStatus<StatusMessage>(status, SIG_STATUS_CLEAR);
        session.BeginResponse();
        respond("1");
        callStatus<CErrorMessage>(status, std::uint8_t{11}, nullptr);
        session.EndResponse();
    });
    EXPECT_EQ(received, expected);
}

TEST_F(LanSessionTest, DropsTheUnsentRestOfADiscardedResponse) {
    const std::string received = exchange(1460 + 4, [&] {
        session.BeginResponse();
        respond(std::string(2000, 'x'));
        session.DiscardResponse();
        session.BeginResponse();
        respond("ok");
        session.EndResponse();
    });
    EXPECT_EQ(received, std::string(1460, 'x') + "ok\r\n");
}

TEST_F(LanSessionTest, ClearsTheChangedBitOfTheSettingGroupThatAQueryReads) {
    std::uint16_t extension = 0;
    exchange(0, [&] {
        const auto reg = static_cast<std::int8_t>(status.extensionRegister());
        callStatus<StatusUpdateMessage>(status, StatusUpdate{reg, 0x3003, 0, 1});
        session.PrepareCommand(132, 0);
        session.PrepareCommand(132, 1);
        session.PrepareCommand(110, 1);
        session.PrepareCommand(999, 1);
        extension = status.Register(static_cast<std::uint32_t>(status.extensionRegister()))->condition;
    });
    EXPECT_EQ(extension, 0x0002);
}

// A client that keeps reading, but slowly, as over a slow link, gets a
// long answer whole, however much faster the receiver produces it: the
// session's reader waits while the writer holds all it may.
TEST_F(LanSessionTest, AClientThatKeepsReadingSlowlyGetsALongAnswerWhole) {
    std::string answer(150 * 1460 + 77, '\0');
    for (std::size_t i = 0; i < answer.size(); ++i) answer[i] = static_cast<char>(i * 7 + i / 251);
    std::string received;
    char queued[kErrorResponseSize] = {};
    withPeer(
        [&](net::testing::TcpClient& client) {
            while (received.size() < answer.size() + 2) {
                const std::string piece = client.readBytes(std::min<std::size_t>(4096, answer.size() + 2 - received.size()));
                if (piece.empty()) return;
                received += piece;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        },
        [&] {
            session.BeginResponse();
            for (std::size_t at = 0; at < answer.size(); at += 256) {
                const std::size_t length = std::min<std::size_t>(256, answer.size() - at);
                at == 0 ? session.Respond(answer.data(), length) : session.RespondMore(answer.data() + at, length);
            }
            session.EndResponse();
            session.AwaitOutputWritten();
            bool tooSmall = false;
            status.PopError(queued, kErrorResponseSize, tooSmall);
        });
    EXPECT_EQ(received.size(), answer.size() + 2);
    EXPECT_TRUE(received == answer + "\r\n");
    EXPECT_STREQ(queued, "0,\"No error\"");
}

// A client that reads nothing: the output part hands its buffers to the
// session's writer and goes on, so that neither it nor the status part
// (which the receiver object calls) waits for the client; once the client
// has taken nothing for a while, what the writer cannot hold is dropped
// with one -430, and what it holds goes with the session.
TEST_F(LanSessionTest, AClientThatReadsNothingHoldsUpNoOutputAndItsOverflowIsReportedOnce) {
    std::atomic<bool> responded{false};
    bool peerWaitedInVain = false;
    char queued[2][kErrorResponseSize] = {};
    withPeer(
        [&](net::testing::TcpClient&) {
            // A session that waits for this client ends only when the
            // client goes: give up after a while.
            const auto end = std::chrono::steady_clock::now() + test_support::kPatience;
            while (!responded && std::chrono::steady_clock::now() < end) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            peerWaitedInVain = !responded;
        },
        [&] {
            const std::string segment(1458, 'x');
            for (int n = 0; n < 300; ++n) {
                session.BeginResponse();
                respond(segment);
                session.EndResponse();
            }
            responded = true;
            bool tooSmall = false;
            for (char* error : queued) status.PopError(error, kErrorResponseSize, tooSmall);
        });
    EXPECT_FALSE(peerWaitedInVain) << "the output part waited for the client";
    EXPECT_STREQ(queued[0], "-430,\"Query DEADLOCKED\"");
    EXPECT_STREQ(queued[1], "0,\"No error\"");
}

}  // namespace
}  // namespace remote::testing
