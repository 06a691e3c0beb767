// IP over the PPP link as a user has it on a host: the firmware program in
// a user and network namespace of its own with its link's TUN interface,
// the RFC peer on the line's pseudo-terminal in a second namespace with a
// TUN interface of its own, and ordinary clients there (PyVISA, curl) that
// reach the receiver's PPP address. The firmware's namespace routes
// everything else to a catcher interface and forwards: anything the link
// let through to another address would show up there.

#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/child_program.h"
#include "tests/support/temporary_folder.h"

namespace ppp_namespace_test {

using test_support::ChildProgram;
using test_support::exited;
using test_support::readText;

constexpr const char* kReceiver = "192.168.100.1";
constexpr const char* kPeer = "192.168.100.2";
constexpr const char* kTunnelOpen = "firmware: the PPP link's datagrams go through TUN interface PPP0";

// Runs the program in the namespaces of process `pid`.
std::vector<std::string> inNamespacesOf(int pid, std::vector<std::string> program) {
    std::vector<std::string> arguments{"/usr/bin/nsenter", "--target", std::to_string(pid), "--user", "--net",
                                       "--preserve-credentials"};
    arguments.insert(arguments.end(), program.begin(), program.end());
    return arguments;
}

// Packets the catcher interface was given to send (sent and dropped), from
// the namespace's own table.
long caughtBy(int pid) {
    std::ifstream table("/proc/" + std::to_string(pid) + "/net/dev");
    for (std::string line; std::getline(table, line);) {
        if (line.find("leak0:") == std::string::npos) continue;
        std::istringstream fields(line.substr(line.find(':') + 1));
        long value[12] = {};
        for (long& each : value) fields >> each;
        return value[9] + value[11];  // transmitted packets, transmit drops
    }
    return -1;
}

class PppNamespaceTest : public testing::Test {
protected:
    ChildProgram::Start program(std::vector<std::string> arguments, const char* errorFile) const {
        ChildProgram::Start start;
        start.arguments = std::move(arguments);
        start.errors = folder / errorFile;
        return start;
    }
    // The firmware on the serial rack in a namespace of its own; `setUp`
    // runs there first.
    ChildProgram::Start firmware(const std::string& setUp, std::vector<std::string> options) const {
        std::vector<std::string> arguments{"/usr/bin/unshare", "-rn", "/bin/sh", "-c", setUp + " exec \"$0\" \"$@\"",
                                           FIRMWARE_PROGRAM, "--rack",
                                           std::string(RECEIVER_SOURCE_DIR) + "/data/racks/remote-rs232.rack",
                                           "--nvram", (folder / "firmware.nvram").string(), "--files",
                                           (folder / "firmware.files").string()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return program(arguments, "firmware.err");
    }

    // A first run sets serial mode PPP over the serial line, as a user does.
    void storeSerialModePpp() {
        ChildProgram first(firmware("", {}));
        std::optional<std::string> line;
        while ((line = first.readLine()) && line->find("serial remote control on ") == std::string::npos) {
        }
        if (!line) GTEST_SKIP() << "user and network namespaces are refused here: " << readText(folder / "firmware.err");
        const std::string terminal = line->substr(line->rfind(' ') + 1);
        int commands[2];
        ASSERT_EQ(::pipe(commands), 0);
        ChildProgram::Start socat = program({"/usr/bin/socat", "-", terminal + ",raw,echo=0"}, "socat.err");
        socat.input = commands[0];
        ChildProgram session(socat);
        ::close(commands[0]);
        const std::string message = "SYST:COMM:SER:MODE PPP;*OPC?\n";
        ASSERT_EQ(::write(commands[1], message.data(), message.size()), static_cast<ssize_t>(message.size()));
        EXPECT_EQ(session.readLine(std::chrono::seconds(20)).value_or("").substr(0, 1), "1");
        // The setting reaches the non-volatile memory with the display's
        // next refresh; the second run shows whether it did.
        const std::string before = readText(folder / "firmware.nvram");
        for (int i = 0; i < 100 && readText(folder / "firmware.nvram") == before; ++i) ::usleep(50'000);
        ::close(commands[1]);
        first.signal(SIGTERM);
        ASSERT_EQ(first.wait(), exited(0)) << readText(folder / "firmware.err");
    }

    test_support::TemporaryFolder folder{"ppp_namespace_test"};
};

TEST_F(PppNamespaceTest, APeerInItsOwnNamespaceReachesScpiAndTheWebServerOverTheLinkAndNothingElse) {
    ASSERT_NO_FATAL_FAILURE(storeSerialModePpp());
    if (IsSkipped()) return;
    const std::string catcher =
        "ip link set lo up && ip tuntap add dev leak0 mode tun && ip link set leak0 up && "
        "ip route add default dev leak0 && echo 1 > /proc/sys/net/ipv4/ip_forward &&";
    ChildProgram receiver(firmware(catcher, {"--ppp-tun", "PPP0", "--web-bind", "0.0.0.0", "--web-port", "80",
                                             "--picture-port", "81"}));
    std::optional<std::string> line;
    std::string printed;
    while ((line = receiver.readLine()) && line->find(", waiting for its peer") == std::string::npos) printed += *line + "\n";
    ASSERT_TRUE(line.has_value()) << printed << readText(folder / "firmware.err");
    if (printed.find(kTunnelOpen) == std::string::npos) {
        GTEST_SKIP() << "the kernel gives no TUN interface in a user's network namespace here: "
                     << readText(folder / "firmware.err");
    }
    const std::string terminal = line->substr(line->find(" on ") + 4, line->find(',') - line->find(" on ") - 4);

    int commands[2];
    ASSERT_EQ(::pipe(commands), 0);
    std::signal(SIGPIPE, SIG_IGN);
    ChildProgram::Start peerStart =
        program(inNamespacesOf(receiver.pid(), {"/usr/bin/unshare", "-n", "/usr/bin/python3",
                                                std::string(RECEIVER_SOURCE_DIR) + "/tests/system/ppp_peer.py",
                                                "--tun", "peer0", terminal, kPeer, kReceiver}),
                "peer.err");
    peerStart.input = commands[0];
    ChildProgram peer(peerStart);
    ::close(commands[0]);
    for (const std::string& expected : {std::string("lcp opened"), std::string("ipcp opened ") + kPeer + " " + kReceiver,
                                       std::string("echo ok"), std::string("relaying peer0")}) {
        ASSERT_EQ(peer.readLine(std::chrono::seconds(40)), expected) << readText(folder / "peer.err");
    }

    const std::string visa =
        "import pyvisa\n"
        "receiver = pyvisa.ResourceManager('@py').open_resource('TCPIP::192.168.100.1::5555::SOCKET',\n"
        "    read_termination='\\n', write_termination='\\n', timeout=20000)\n"
        "print(receiver.query('*IDN?').strip())\n";
    ChildProgram scpi(program(inNamespacesOf(peer.pid(), {"/usr/bin/python3", "-c", visa}), "visa.err"));
    EXPECT_TRUE(scpi.readLine().value_or("").starts_with("KELLMAR,ORVIK,")) << readText(folder / "visa.err");
    EXPECT_EQ(scpi.wait(), exited(0));

    ChildProgram curl(program(inNamespacesOf(peer.pid(), {"/usr/bin/curl", "-sS", "-m", "30", "-o",
                                                          (folder / "index.html").string(), "-w", "%{http_code}",
                                                          std::string("http://") + kReceiver + "/index.html"}),
                              "curl.err"));
    EXPECT_EQ(curl.wait(), exited(0)) << readText(folder / "curl.err");
    EXPECT_EQ(curl.printed(), "200");
    EXPECT_NE(readText(folder / "index.html").find("<title>"), std::string::npos);

    const long caughtBefore = caughtBy(receiver.pid());
    ASSERT_GE(caughtBefore, 0) << "no catcher interface";
    const std::string injections = std::string("inject ") + kPeer + " 10.9.9.9\ninject 10.9.9.9 " + kReceiver + "\n";
    ASSERT_EQ(::write(commands[1], injections.data(), injections.size()), static_cast<ssize_t>(injections.size()));
    EXPECT_EQ(peer.readLine(), "injected");
    EXPECT_EQ(peer.readLine(), "injected");
    ASSERT_EQ(::write(commands[1], "terminate\n", 10), 10);
    EXPECT_EQ(peer.readLine(std::chrono::seconds(20)), "terminated");
    EXPECT_EQ(caughtBy(receiver.pid()), caughtBefore) << "a datagram to or from another address went on";
    ::close(commands[1]);
    peer.wait(std::chrono::seconds(10));

    receiver.signal(SIGTERM);
    EXPECT_EQ(receiver.wait(), exited(0)) << readText(folder / "firmware.err");
    EXPECT_NE(receiver.printed().find(", 2 from the link and 0 from the host dropped"), std::string::npos)
        << receiver.printed();
}

}  // namespace ppp_namespace_test
