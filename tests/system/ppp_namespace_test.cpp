// IP over the PPP link as a user has it on a host: the firmware program and
// the RFC peer in network namespaces of their own, each with a TUN
// interface (tests/support/ppp_namespaces.h), and ordinary clients in the
// peer's namespace (PyVISA, curl) that reach the receiver's PPP address.
// Anything the link let through to another address would reach the
// catcher interface of the firmware's namespace. The peer asks for an MRU
// of 576, and gets nothing longer.

#include <gtest/gtest.h>

#include "tests/support/ppp_namespaces.h"
#include "tests/support/temporary_folder.h"

namespace ppp_namespace_test {

using test_support::ChildProgram;
using test_support::exited;
using test_support::PppNamespaces;

class PppNamespaceTest : public testing::Test {
protected:
    void SetUp() override {
        bool refused = false;
        const std::string failure = link.start(refused, {"--mru", std::to_string(kPeerMru)});
        if (refused) GTEST_SKIP() << failure;
        ASSERT_TRUE(failure.empty()) << failure;
    }

    static constexpr int kPeerMru = 576;
    test_support::TemporaryFolder folder{"ppp_namespace_test"};
    PppNamespaces link{FIRMWARE_PROGRAM, RECEIVER_SOURCE_DIR, folder.path()};
};

TEST_F(PppNamespaceTest, APeerInItsOwnNamespaceReachesScpiAndTheWebServerOverTheLinkAndNothingElse) {
    const std::string visa =
        "import pyvisa\n"
        "receiver = pyvisa.ResourceManager('@py').open_resource('TCPIP::192.168.100.1::5555::SOCKET',\n"
        "    read_termination='\\n', write_termination='\\n', timeout=20000)\n"
        "print(receiver.query('*IDN?').strip())\n";
    ChildProgram scpi(link.inPeerNamespace({"/usr/bin/python3", "-c", visa}, "visa.err"));
    EXPECT_TRUE(scpi.readLine().value_or("").starts_with("KELLMAR,ORVIK,")) << link.errors("visa.err");
    EXPECT_EQ(scpi.wait(), exited(0));

    ChildProgram curl(link.inPeerNamespace({"/usr/bin/curl", "-sS", "-m", "30", "-o", (folder / "index.html").string(),
                                            "-w", "%{http_code}", "http://192.168.100.1/index.html"},
                                           "curl.err"));
    EXPECT_EQ(curl.wait(), exited(0)) << link.errors("curl.err");
    EXPECT_EQ(curl.printed(), "200");
    EXPECT_NE(test_support::readText(folder / "index.html").find("<title>"), std::string::npos);
    EXPECT_GT(test_support::readText(folder / "index.html").size(), std::size_t{kPeerMru}) << "a page of two datagrams or more";
    const std::optional<std::string> longest = link.tellPeer("longest");
    ASSERT_TRUE(longest.has_value());
    EXPECT_LE(std::stoi(longest->substr(longest->find(' ') + 1)), kPeerMru) << *longest;

    const long caughtBefore = link.caught();
    ASSERT_GE(caughtBefore, 0) << "no catcher interface";
    EXPECT_EQ(link.tellPeer("inject 192.168.100.2 10.9.9.9"), "injected");
    EXPECT_EQ(link.tellPeer("inject 10.9.9.9 192.168.100.1"), "injected");
    EXPECT_EQ(link.tellPeer("terminate"), "terminated");
    EXPECT_EQ(link.caught(), caughtBefore) << "a datagram to or from another address went on";

    std::string printed;
    EXPECT_EQ(link.stop(printed), exited(0)) << link.errors("firmware.err");
    EXPECT_NE(printed.find(", 2 from the link and 0 from the host dropped"), std::string::npos) << printed;
}

// New peers one after another, each in a namespace of its own, each
// leaving with a Terminate-Request or by vanishing with the link up: every
// new peer gets the link and fetches a page over it, and the firmware runs
// on to its stop.
TEST_F(PppNamespaceTest, EachNewPeerGetsTheLinkWhetherTheOneBeforeTerminatedOrVanished) {
    for (const bool terminate : {true, false, true}) {
        SCOPED_TRACE(terminate ? "the peer before terminated" : "the peer before vanished");
        ASSERT_EQ(link.replacePeer(terminate), "");
        ChildProgram curl(link.inPeerNamespace({"/usr/bin/curl", "-sS", "-m", "30", "-o", "/dev/null", "-w",
                                                "%{http_code}", "http://192.168.100.1/index.html"},
                                               "curl.err"));
        EXPECT_EQ(curl.wait(), exited(0)) << link.errors("curl.err");
        EXPECT_EQ(curl.printed(), "200");
    }
    std::string printed;
    EXPECT_EQ(link.stop(printed), exited(0)) << link.errors("firmware.err");
    EXPECT_EQ(link.errors("firmware.err").find("kernel error"), std::string::npos) << link.errors("firmware.err");
}

}  // namespace ppp_namespace_test
