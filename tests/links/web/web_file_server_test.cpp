// The web file server's MIME types, its registry of CGI handlers, and a
// connection killed as it gives the registry back.

#include <gtest/gtest.h>

#include <netinet/in.h>

#include <cstring>
#include <string>
#include <thread>

#include "links/web/cgi_registry.h"
#include "links/web/http_connections.h"
#include "links/web/web_file_server.h"
#include "platform/net/host_binding.h"
#include "platform/ose/ose_host.h"
#include "tests/platform/net/tcp_client.h"
#include "tests/platform/ose/kernel_fixture.h"

namespace links::web {
namespace web_file_server_test {

TEST(WebsiMimeTypeTest, TheNamesLastExtensionChoosesTheType) {
    const struct {
        const char* name;
        const char* type;
    } cases[] = {
        {"index.html", "text/html"},  {"notes.txt", "text/plain"}, {"ovs.jar", "application/octet-stream"},
        {"a.class", "application/octet-stream"}, {"x.tar.gif", "image/gif"}, {"Test.bmp", "image/bmp"},
        {"p.png", "image/png"},       {"dir.cgi", "text/html"},    {"ant01.bin", "text/html"},
        {"README", "text/html"},      {"page.HTML", "text/html"},  {"a.JAR", "text/html"},
        {"txt", "text/plain"},        {"", "text/plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(WebsiMimeType(c.name), c.type) << c.name;
}

TEST(CgiRegistryTest, TwentyNamesOfUpToTwentyCharacters) {
    ose::host::Kernel kernel;
    WebsiCgiReset();
    EXPECT_EQ(WebsiCgiRegister("", 7, 1), -1);
    EXPECT_EQ(WebsiCgiRegister(std::string(21, 'n'), 7, 1), -1);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(WebsiCgiRegister("h" + std::to_string(i), 7, 100 + i), i);
    EXPECT_EQ(WebsiCgiRegister("one more", 7, 1), -2);
    EXPECT_EQ(WebsiCgiFind("h7"), 7);
    EXPECT_EQ(CgiEntry(7).signalNumber, 107u);
    EXPECT_EQ(WebsiCgiUnregister(7), 0);
    EXPECT_EQ(WebsiCgiFind("h7"), -1);
    EXPECT_EQ(WebsiCgiUnregister(20), -1);
    EXPECT_EQ(WebsiCgiRegister(std::string(20, 'n'), 8, 2), 7) << "the first free entry";
    WebsiCgiClear();
    EXPECT_EQ(WebsiCgiFind(std::string(20, 'n')), -1);
}


constexpr std::uint16_t kServerPort = 80;
constexpr ose::SIGSELECT kCgiSignal = 0x5A5A;
constexpr ose::SIGSELECT kGoSignal = 0x5A5B;

class CgiKillTest : public ose::testing::KernelTest {
protected:
    CgiKillTest() : hostPort(net::testing::freeHostPort()) {
        net::host::SetListenAddress(INADDR_LOOPBACK);
        net::host::MapPort(kServerPort, hostPort);
    }
    ~CgiKillTest() override { net::host::ResetBindings(); }

    std::uint16_t hostPort;
};

// A request without a query reaches its handler; a stop then kills the
// connection's process while it is preempted in giving the registry back (a
// more urgent process waited for it): the process unwinds from there, its
// connection closes, and the program goes on.
TEST_F(CgiKillTest, AConnectionKilledAsItGivesTheRegistryBackUnwinds) {
    WebsiCgiReset();
    std::thread client;
    ose::PROCESS connectionProcess = ose::no_process;
    const ose::PROCESS rival = spawn("rival", 5, [&] {
        const ose::SIGSELECT go[] = {1, kGoSignal};
        ose::Signal* cue = ose::receive(go);
        ose::free_buf(&cue);
        LockCgiRegistry();
        ose::kill_proc(connectionProcess);
        UnlockCgiRegistry();
        note("rival went on");
    });
    const ose::PROCESS handler = spawn("handler", 10, [&, rival] {
        const ose::SIGSELECT request[] = {1, kCgiSignal};
        ose::Signal* asked = ose::receive(request);
        ose::PROCESS connection = ose::sender(&asked);
        ose::free_buf(&asked);
        ose::Signal* cue = ose::alloc(sizeof(ose::SIGSELECT), kGoSignal);
        ose::send(&cue, rival);
        auto* reply = reinterpret_cast<WebsiCgiReply*>(ose::alloc(kCgiReplyHead + 2, kCgiSignal));
        reply->total = 2;
        reply->length = 2;
        reply->noHeader = 1;
        std::memcpy(reply->data, "ok", 2);
        auto* sent = reinterpret_cast<ose::Signal*>(reply);
        ose::send(&sent, connection);
    });
    ASSERT_EQ(WebsiCgiRegister("t.cgi", handler, kCgiSignal), 0);
    connectionProcess = spawn("WebsiProcess", 10, [&] {
        const net::Socket listening = net::socket(net::kFamilyInternet, net::kTypeStream, 0);
        const net::SocketAddress address = net::InternetAddress(0, kServerPort);
        net::bind(listening, &address, sizeof address);
        net::listen(listening, 1);
        client = std::thread([this] {
            net::testing::TcpClient peer(hostPort);
            peer.send("GET /t.cgi HTTP/1.0\r\n\r\n");
            EXPECT_TRUE(peer.closedByPeer());
        });
        HttpConnection connection(net::accept(listening, nullptr, nullptr));
        net::close(listening);
        ASSERT_TRUE(connection.ReadHead());
        WebsiServe(connection);
        note("the killed connection ran on");
    });
    EXPECT_EQ(run().outcome, ose::host::RunOutcome::all_ended);
    client.join();
    EXPECT_EQ(events, (std::vector<std::string>{"rival went on"}));
    WebsiCgiReset();
}

}  // namespace web_file_server_test
}  // namespace links::web
