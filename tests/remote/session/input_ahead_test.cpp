// A session's input taken in ahead of its parser, through a room much
// smaller than what the client sends: every byte comes out once and in
// order, whether taken in blocks or up to line feeds, while the room is let
// go of and filled again many times.

#include "remote/session/input_ahead.h"

#include <gtest/gtest.h>

#include <netinet/in.h>

#include <algorithm>
#include <string>
#include <thread>

#include "platform/net/host_binding.h"
#include "tests/platform/net/tcp_client.h"
#include "tests/platform/ose/kernel_fixture.h"

namespace remote::testing {
namespace input_ahead_test {

constexpr std::uint16_t kAheadPort = 5555;

class InputAheadTest : public ose::testing::KernelTest {
protected:
    InputAheadTest() : hostPort(net::testing::freeHostPort()) {
        net::host::SetListenAddress(INADDR_LOOPBACK);
        net::host::MapPort(kAheadPort, hostPort);
    }
    ~InputAheadTest() override { net::host::ResetBindings(); }

    std::uint16_t hostPort;
};

TEST_F(InputAheadTest, HandsOverEveryByteOnceAndInOrderThroughASmallRoom) {
    constexpr std::size_t kRoom = 16;
    std::string sent;
    for (int i = 0; i < 200; ++i) sent += "FREQ " + std::to_string(100'000 + 7 * i) + (i % 3 == 0 ? ";" : "\n");
    std::string taken;
    std::size_t mostHeld = 0;
    spawn("reader", 6, [&] {
        const net::Socket listening = net::socket(net::kFamilyInternet, net::kTypeStream, 0);
        const net::SocketAddress address = net::InternetAddress(0, kAheadPort);
        net::bind(listening, &address, sizeof address);
        net::listen(listening, 1);
        std::thread peer([&] {
            net::testing::TcpClient client(hostPort);
            client.send(sent);
        });
        const net::Socket connection = net::accept(listening, nullptr, nullptr);
        InputAhead ahead(kRoom);
        char scratch[8];
        char block[5];
        bool ended = false;
        for (bool toLineFeed = false; !ended || ahead.held() > 0; toLineFeed = !toLineFeed) {
            int received = -1;
            while (!ended && ahead.hasRoom() && (received = ahead.receive(connection, scratch, sizeof scratch)) > 0) {
            }
            ended = ended || received == 0;
            mostHeld = std::max(mostHeld, ahead.held());
            if (ahead.held() == 0) ose::delay(1);
            const std::size_t length = ahead.held() == 0 ? 0 : ahead.take(block, sizeof block, toLineFeed);
            taken.append(block, length);
        }
        peer.join();
        net::close(connection);
        net::close(listening);
    });
    run();
    EXPECT_EQ(taken, sent);
    EXPECT_LE(mostHeld, kRoom);
}

}  // namespace input_ahead_test
}  // namespace remote::testing
