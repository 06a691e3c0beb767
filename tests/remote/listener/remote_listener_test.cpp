// The TCP session object on a real connection: what becomes of its socket
// between the end of the connection and the session's removal.

#include "remote/listener/remote_listener.h"

#include <gtest/gtest.h>

#include <netinet/in.h>

#include <string>
#include <vector>

#include "platform/net/host_binding.h"
#include "receiver/listener/listener_table.h"
#include "remote/session/remote_session.h"
#include "tests/platform/net/tcp_client.h"
#include "tests/receiver/device/device_fixture.h"

namespace remote::testing {
namespace {

using net::testing::TcpClient;

constexpr std::uint16_t kPort = 5555;

class RemoteListenerTest : public receiver::testing::DeviceTest {
protected:
    RemoteListenerTest() : hostPort(net::testing::freeHostPort()) {
        net::host::SetListenAddress(INADDR_LOOPBACK);
        net::host::MapPort(kPort, hostPort);
    }
    ~RemoteListenerTest() override { net::host::ResetBindings(); }

    net::Socket listen() const {
        const net::Socket listening = net::socket(net::kFamilyInternet, net::kTypeStream, 0);
        const net::SocketAddress address = net::InternetAddress(0, kPort);
        net::bind(listening, &address, sizeof address);
        net::listen(listening, 2);
        return listening;
    }

    static net::Socket accept(net::Socket listening) {
        net::SocketAddress peer{};
        int length = sizeof peer;
        return net::accept(listening, &peer, &length);
    }

    std::uint16_t hostPort;
};

// Once the peer has gone, the session is only removed later, in the
// receiver object's process; until then its output part may still write.
// Its socket must stay its own meanwhile: were it closed at once, the
// next connection could be given the same descriptor and receive what
// the ended session still had to say.
TEST_F(RemoteListenerTest, AnEndedSessionsLateOutputNeverReachesTheNextConnection) {
    std::string lateOutputSeen;
    runDevice([&] {
        InstallRemoteControlLinks();
        const net::Socket listening = listen();
        TcpClient first(hostPort);
        const net::Socket firstSocket = accept(listening);
        const std::int32_t slot = device.AcceptConnection(receiver::SessionKind::network,
                                                          {static_cast<std::uint32_t>(firstSocket), 0, 0, 0, 0, 0});
        ASSERT_EQ(slot, 1);
        auto* ended = static_cast<CRemoteListener*>(receiver::GetListenerTable().slots[1]);
        first.close();
        ose::delay(50);  // the session's reader sees the end and releases it

        TcpClient next(hostPort);
        const net::Socket nextSocket = accept(listening);
        ended->Session()->BeginResponse();
        ended->Session()->Respond("late", 4);
        ended->Session()->EndResponse();
        ose::delay(50);
        lateOutputSeen = next.readFor(200);

        serveUntil([] { return receiver::GetListenerTable().slots[1] == nullptr; });
        EXPECT_EQ(net::open_socket_count(), 2) << "the ended session's socket is closed with the session";
        net::close(nextSocket);
        net::close(listening);
    });
    EXPECT_EQ(lateOutputSeen, "");
}

// A session object that notes the change notifications it hears.
class NotedRemoteListener : public CRemoteListener {
public:
    void SetOperatingMode(std::int16_t value, receiver::CReceiverListener*) override { note("mode", value); }
    void SetScanStatus(std::int16_t value, receiver::CReceiverListener*) override { note("scan", value); }
    void SetEquipmentValue(std::int16_t value, receiver::CReceiverListener*) override { note("value", value); }
    void SetEquipmentMask(std::int16_t value, receiver::CReceiverListener*) override { note("mask", value); }
    void SetEquipmentFlag(std::int16_t value, receiver::CReceiverListener*) override { note("flag", value); }
    void SetSquelchOpen(std::int16_t value, receiver::CReceiverListener*) override { note("squelch", value); }
    void SetAttenuatorActive(std::int16_t value, receiver::CReceiverListener*) override { note("attenuator", value); }

    static inline std::vector<std::string> heard;

private:
    static void note(const char* what, std::int16_t value) { heard.push_back(what + std::string("=") + std::to_string(value)); }
};

// The status registers of a new session start from the receiver's
// present state: its own notifications hear that state, in this order.
TEST_F(RemoteListenerTest, ANewSessionHearsTheReceiversPresentState) {
    NotedRemoteListener::heard.clear();
    runDevice([&] {
        receiver::SetRemoteControlLinks(
            {[](std::uint32_t) -> receiver::CRemoteSession* { return new NotedRemoteListener; }, nullptr, nullptr});
        device.SetOperatingMode(2, nullptr);
        device.SetScanStatus(2, nullptr);
        device.SetEquipmentValue(1, nullptr);
        device.SetEquipmentMask(4, nullptr);
        device.SetEquipmentFlag(3, nullptr);
        device.SetSquelchOpen(1, nullptr);
        device.SetAttenuatorActive(1, nullptr);
        const net::Socket listening = listen();
        TcpClient client(hostPort);
        const net::Socket socket = accept(listening);
        ASSERT_EQ(device.AcceptConnection(receiver::SessionKind::network,
                                          {static_cast<std::uint32_t>(socket), 0, 0, 0, 0, 0}),
                  1);
        client.close();
        serveUntil([] { return receiver::GetListenerTable().slots[1] == nullptr; });
        net::close(listening);
    });
    EXPECT_EQ(NotedRemoteListener::heard, (std::vector<std::string>{"mode=2", "scan=2", "value=1", "mask=4", "flag=3",
                                                                     "squelch=1", "attenuator=1"}));
}

}  // namespace
}  // namespace remote::testing
