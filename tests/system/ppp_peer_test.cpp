// The PPP link as a user brings it up: the receiver's serial remote
// interface in PPP mode, its line on a pseudo-terminal, and a peer program
// on that terminal. The peer is a small program written from the RFCs
// (ppp_peer.py) everywhere, and the system's pppd where the kernel offers
// PPP (it needs /dev/ppp; it runs in a network namespace of its own, so the
// host's interfaces stay untouched).

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "links/network/host_ip_stack.h"
#include "links/ppp/ppp_link.h"
#include "links/serial/serial_port.h"
#include "receiver/device/device.h"
#include "receiver/front_panel/display_refresh.h"
#include "tests/support/child_program.h"
#include "tests/support/temporary_folder.h"
#include "tests/system/in_receiver_loop.h"
#include "tests/system/scpi_firmware_test.h"

namespace programs::testing {
namespace ppp_peer_test {

constexpr const char* kReceiverAddress = "192.168.100.1";
constexpr const char* kPeerAddress = "192.168.100.2";

// The shipped rack with the RS 232 remote interface in place of the LAN's.
board::RackDescription serialRack() {
    return board::readRackFile(std::string(RECEIVER_SOURCE_DIR) + "/data/racks/remote-rs232.rack");
}

// Holds the receiver's event loop, from a thread of its own, until
// released: meanwhile the application hears nothing of the link, as on a
// receiver busy for a while, and takes the news afterwards. Nothing may be
// run in the firmware while it holds.
class HeldReceiverLoop {
public:
    explicit HeldReceiverLoop(FirmwareRunner& runner)
        : holder_([this, &runner] {
              runner.inFirmware([this] {
                  InReceiverLoop::run([this] {
                      holding_ = true;
                      while (!released_) ose::delay(10);
                  });
              });
          }) {
        while (!holding_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~HeldReceiverLoop() { release(); }
    HeldReceiverLoop(const HeldReceiverLoop&) = delete;
    HeldReceiverLoop& operator=(const HeldReceiverLoop&) = delete;

    void release() {
        released_ = true;
        if (holder_.joinable()) holder_.join();
    }

private:
    std::atomic<bool> holding_{false};
    std::atomic<bool> released_{false};
    std::thread holder_;
};

class PppPeerTest : public ScpiFirmwareTest {
protected:
    PppPeerTest() : runner("PppPeer", serialRack(), ose::host::ClockMode::real_time) {}

    // A first run stores serial mode PPP; the test's run starts with it.
    // The setter leaves the save to the display refresh, which a loaded
    // host may not reach before the stop: the mode is saved at once here.
    void SetUp() override {
        runWithClient(runner, [this] {
            runner.awaitReceiverRunning();
            runner.inFirmware([] {
                InReceiverLoop::run([] {
                    receiver::TheDevice().SetSerialMode(1, nullptr);
                    receiver::SavePendingParameter(PAR_SERIAL_MODE);
                });
            });
        });
    }

    std::string lineName() {
        std::string name;
        runner.inFirmware([&] { name = links::LineTerminalName(1); });
        return name;
    }
    bool linkUp() {
        bool up = false;
        runner.inFirmware([&] { up = links::TheIpStack().IsUp("PPP0"); });
        return up;
    }
    bool pppStarted() {
        bool started = false;
        runner.inFirmware([&] {
            const auto& record = links::TheIpStack().Requests();
            started = std::find(record.begin(), record.end(), std::string("start PPP0")) != record.end();
        });
        return started;
    }
    bool routedThroughThePeer() {
        bool routed = false;
        runner.inFirmware([&] {
            const auto& record = links::TheIpStack().Requests();
            routed = std::find(record.begin(), record.end(), std::string("route via ") + kPeerAddress) != record.end();
        });
        return routed;
    }
    // Frames the link dropped for a bad check sequence.
    std::uint32_t badChecks() {
        std::uint32_t count = 0;
        runner.inFirmware([&] {
            for (std::int32_t id = 1; id <= 16; ++id) {
                if (const links::ppp::PppLink* link = links::ppp::LinkById(id)) count += link->badChecks;
            }
        });
        return count;
    }
    // Polls `condition` for up to 20 s of wall-clock time.
    static bool eventually(const std::function<bool()>& condition) {
        for (int i = 0; i < 200; ++i) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    bool waitFor(bool up) {
        return eventually([&] { return linkUp() == up; });
    }
    // The stack's routes: through the peer alone while the link is up, none
    // once it is down.
    bool routesFollowTheLink(bool up) {
        return eventually([&] {
            std::vector<std::uint32_t> routes;
            runner.inFirmware([&] { routes = links::TheIpStack().Routes(); });
            return linkUp() == up && routes == (up ? std::vector<std::uint32_t>{0xC0A86402} : std::vector<std::uint32_t>{});
        });
    }

    // Starts the RFC peer on the line's terminal; `commands` is the write
    // end of its input.
    std::unique_ptr<test_support::ChildProgram> startPeer(const std::filesystem::path& folder, int& commands,
                                                          const std::string& terminal) {
        int ends[2];
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        std::signal(SIGPIPE, SIG_IGN);  // a peer that ended early fails the test, not the program
        test_support::ChildProgram::Start start;
        start.arguments = {"/usr/bin/python3", std::string(RECEIVER_SOURCE_DIR) + "/tests/system/ppp_peer.py",
                           terminal, kPeerAddress, kReceiverAddress};
        start.errors = folder / "ppp_peer.err";
        start.input = ends[0];
        auto peer = std::make_unique<test_support::ChildProgram>(start);
        ::close(ends[0]);
        commands = ends[1];
        return peer;
    }
    // What the peer saw of the link's coming up.
    static void expectPeerSawLinkUp(test_support::ChildProgram& peer) {
        EXPECT_EQ(peer.readLine(std::chrono::seconds(40)), "lcp opened");
        EXPECT_EQ(peer.readLine(std::chrono::seconds(40)), std::string("ipcp opened ") + kPeerAddress + " " + kReceiverAddress);
        EXPECT_EQ(peer.readLine(std::chrono::seconds(20)), "echo ok");
    }
    void expectLinkUp(test_support::ChildProgram& peer) {
        expectPeerSawLinkUp(peer);
        EXPECT_TRUE(waitFor(true));
    }

    FirmwareRunner runner;
};

TEST_F(PppPeerTest, TheLinkComesUpOnThePseudoTerminalAgainstAPeerProgram) {
    runWithClient(runner, [this] {
        runner.awaitReceiverRunning();
        ASSERT_TRUE(pppStarted()) << "the run before did not keep serial mode PPP";
        const test_support::TemporaryFolder folder("ppp_peer_test");
        int commands = -1;
        const auto peer = startPeer(folder.path(), commands, lineName());
        expectLinkUp(*peer);
        EXPECT_TRUE(eventually([&] { return routedThroughThePeer(); })) << "the default route goes through the peer";
        // The peer starts over, twice: the receiver takes it up each time.
        for (int again = 0; again < 2; ++again) {
            ASSERT_EQ(::write(commands, "terminate\n", 10), 10);
            EXPECT_EQ(peer->readLine(std::chrono::seconds(20)), "terminated");
            EXPECT_TRUE(waitFor(false));
            ASSERT_EQ(::write(commands, "up\n", 3), 3);
            expectLinkUp(*peer);
        }
        ::close(commands);
        peer->wait(std::chrono::seconds(10));
    });
}

// New peers on the line one after another, each leaving as a user's peer
// leaves: with a Terminate-Request, or by vanishing with the link up. The
// application hears of each link's coming up only once its peer has gone
// (its loop held meanwhile), and asks for the route through the peer late;
// every next peer still gets the link, the route follows the link, and the
// stack never refuses the route (which ends the firmware program).
TEST_F(PppPeerTest, EachNewPeerGetsTheLinkWhetherTheOneBeforeTerminatedOrVanished) {
    constexpr ose::OSERRCODE kInterfaceRouteRefused = 0x2402CF;
    std::mutex reportedLock;
    std::vector<ose::OSERRCODE> reported;
    runWithClient(runner, [&] {
        runner.awaitReceiverRunning();
        ose::host::set_error_handler([&](const ose::host::ErrorReport& report) {
            const std::lock_guard lock(reportedLock);
            reported.push_back(report.code);
            return true;
        });
        const test_support::TemporaryFolder folder("ppp_peers_test");
        const std::string terminal = lineName();
        for (const bool terminates : {true, false, true, false, true, false}) {
            SCOPED_TRACE(terminates ? "the peer terminates" : "the peer vanishes");
            HeldReceiverLoop held(runner);
            int commands = -1;
            const auto peer = startPeer(folder.path(), commands, terminal);
            expectPeerSawLinkUp(*peer);
            if (terminates) {
                ASSERT_EQ(::write(commands, "terminate\n", 10), 10);
                EXPECT_EQ(peer->readLine(std::chrono::seconds(20)), "terminated");
                ::close(commands);
                peer->wait(std::chrono::seconds(10));
            } else {
                peer->signal(SIGKILL);
                peer->wait(std::chrono::seconds(10));
                ::close(commands);
            }
            held.release();
            EXPECT_TRUE(routesFollowTheLink(!terminates));
        }
        int commands = -1;
        const auto last = startPeer(folder.path(), commands, lineName());
        expectLinkUp(*last);
        EXPECT_TRUE(routesFollowTheLink(true));
        ::close(commands);
        last->wait(std::chrono::seconds(10));
    });
    EXPECT_EQ(std::count(reported.begin(), reported.end(), kInterfaceRouteRefused), 0);
}

// A peer that sends as fast as the terminal takes it: the SCPI sessions on
// the receiver's TCP port are answered all the while.
TEST_F(PppPeerTest, APeerThatFloodsTheLinkDoesNotHoldUpTheTcpSessions) {
    runWithClient(runner, [this] {
        runner.awaitReceiverRunning();
        net::testing::TcpClient client;
        ASSERT_TRUE(runner.connectScpi(client));
        const test_support::TemporaryFolder folder("ppp_flood_test");
        int commands = -1;
        const auto peer = startPeer(folder.path(), commands, lineName());
        ASSERT_TRUE(peer->waitForLine("echo ok", std::chrono::seconds(60))) << test_support::readText(folder / "ppp_peer.err");
        ASSERT_EQ(::write(commands, "flood 60\n", 9), 9);
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(ask(client, "*IDN?").substr(0, 14), "KELLMAR,ORVIK,") << i;
        }
        EXPECT_FALSE(peer->readLine(std::chrono::milliseconds(0)).has_value()) << "answered while the flood went on";
        ::close(commands);
        peer->signal(SIGTERM);
        peer->wait(std::chrono::seconds(10));
    });
}

// Frames as a peer's writes bring them to the pseudo-terminal: in two,
// three and many pieces with pauses between them, and the longest with
// every byte escaped, which the terminal itself hands over in pieces.
// Every one is answered, and a frame damaged on the line is counted.
TEST_F(PppPeerTest, FramesWrittenInPiecesAreEveryOneAnswered) {
    runWithClient(runner, [this] {
        runner.awaitReceiverRunning();
        const test_support::TemporaryFolder folder("ppp_pieces_test");
        int commands = -1;
        const auto peer = startPeer(folder.path(), commands, lineName());
        ASSERT_TRUE(peer->waitForLine("echo ok", std::chrono::seconds(60))) << test_support::readText(folder / "ppp_peer.err");
        const std::uint32_t badBefore = badChecks();
        // COUNT, line bytes, pieces, pause (ms), data; each answer is waited
        // for up to 30 s.
        for (const std::string echo : {"5 230 1 0 text", "5 230 2 0 text", "5 230 2 1 text", "5 230 2 5 text",
                                       "5 230 3 50 text", "3 230 40 1 text", "3 3012 1 0 control",
                                       "3 3012 3 5 control"}) {
            const std::string line = "echo " + echo + " 30\n";
            ASSERT_EQ(::write(commands, line.data(), line.size()), static_cast<ssize_t>(line.size()));
            const std::string count = echo.substr(0, echo.find(' '));
            EXPECT_EQ(peer->readLine(std::chrono::seconds(300)), "echoed " + count + " of " + count) << echo;
        }
        ASSERT_EQ(::write(commands, "damaged\n", 8), 8);
        EXPECT_EQ(peer->readLine(std::chrono::seconds(20)), "damaged");
        EXPECT_TRUE(eventually([&] { return badChecks() == badBefore + 1; })) << "the damaged frame is counted";
        ::close(commands);
        peer->wait(std::chrono::seconds(10));
    });
}

class PppdPeerTest : public PppPeerTest {
protected:
    void SetUp() override {
        if (!std::filesystem::exists("/dev/ppp") || !std::filesystem::exists("/usr/sbin/pppd") || ::geteuid() != 0) {
            GTEST_SKIP() << "pppd needs the kernel's PPP device /dev/ppp and root; this machine offers neither or not "
                            "both, so the link is tested against the RFC peer program only";
        }
        PppPeerTest::SetUp();
    }
};

TEST_F(PppdPeerTest, TheLinkComesUpAgainstPppd) {
    runWithClient(runner, [this] {
        const test_support::TemporaryFolder folder("pppd_peer_test");
        test_support::ChildProgram::Start start;
        start.arguments = {"/usr/bin/unshare", "--net", "/usr/sbin/pppd", lineName(), "9600", "noauth", "local",
                           "nodetach", "debug", std::string(kPeerAddress) + ":" + kReceiverAddress};
        start.errors = folder / "pppd.err";
        test_support::ChildProgram pppd(start);
        EXPECT_TRUE(waitFor(true)) << test_support::readText(start.errors);
        EXPECT_TRUE(eventually([&] { return routedThroughThePeer(); }));
        pppd.signal(SIGTERM);
        EXPECT_TRUE(waitFor(false)) << "pppd's Terminate-Request takes the link down";
        pppd.wait(std::chrono::seconds(10));
    });
}

}  // namespace ppp_peer_test
}  // namespace programs::testing
