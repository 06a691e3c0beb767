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

// How long the receiver waits for a client that takes none of its output
// before it drops the rest.
constexpr int kStalledClientSeconds = 10;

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

// SCPI clients in Python. `store` stores a file of `size` bytes over the
// receiver's own loopback, as over its LAN port; the others talk over the
// link. `read` asks for the file, reads on to the answer's end and asks for
// the error queue: it prints the bytes it got and whether they were the
// file, then the answer. `stall` asks for the file and takes nothing for
// longer than the receiver waits for a client, then reads what was held
// for it and asks for the error queue. `ask` asks for the identity and
// the frequency.
std::string scpiClient(int size) {
    return "import socket, sys, time\n"
           "size = " + std::to_string(size) + "\n"
           "data = bytes((i * 7 + i // 251) % 256 for i in range(size))\n"
           "block = b'#%d%d' % (len(str(size)), size) + data\n"
           "where = ('127.0.0.1' if sys.argv[1] == 'store' else '192.168.100.1', 5555)\n"
           "s = socket.socket()\n"
           "s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)\n"
           "s.settimeout(60)\n"
           "s.connect(where)\n"
           "def line():\n"
           "    got = b''\n"
           "    while not got.endswith(b'\\n'):\n"
           "        piece = s.recv(1)\n"
           "        if not piece: break\n"
           "        got += piece\n"
           "    return got.decode(errors='replace').strip()\n"
           "if sys.argv[1] == 'store':\n"
           "    s.sendall(b\"MMEM:DATA 'up.bin',\" + block + b';:SYST:ERR?\\n')\n"
           "    print(line(), flush=True)\n"
           "elif sys.argv[1] == 'read':\n"
           "    s.sendall(b\"MMEM:DATA? 'up.bin'\\n\")\n"
           "    want = len(block) + 2\n"
           "    got = bytearray()\n"
           "    while len(got) < want:\n"
           "        piece = s.recv(65536)\n"
           "        if not piece: break\n"
           "        got += piece\n"
           "    print(len(got), bytes(got) == block + b'\\r\\n', flush=True)\n"
           "    s.sendall(b'*IDN?;:SYST:ERR?\\n')\n"
           "    print(line(), flush=True)\n"
           "elif sys.argv[1] == 'stall':\n"
           "    s.sendall(b\"MMEM:DATA? 'up.bin'\\n\")\n"
           "    print('asked', flush=True)\n"
           "    time.sleep(" + std::to_string(kStalledClientSeconds + 2) + ")\n"
           "    s.settimeout(2)\n"
           "    try:\n"
           "        while s.recv(65536): pass\n"
           "    except socket.timeout:\n"
           "        pass\n"
           "    s.settimeout(60)\n"
           "    s.sendall(b'SYST:ERR?\\n')\n"
           "    print(line(), flush=True)\n"
           "else:\n"
           "    s.sendall(b'*IDN?;:FREQ?\\n')\n"
           "    print(line(), flush=True)\n";
}

// The largest file the store holds comes back whole over the link to a
// client that keeps reading, though the receiver produces it far faster
// than the line carries it. A client that asks for it and reads nothing
// holds up neither the receiver nor another session, and loses its
// output, told with -430.
TEST_F(PppNamespaceTest, ALongAnswerComesWholeOverTheLinkToAClientThatKeepsReading) {
    constexpr int kLargestFile = 178957;
    const std::string client = scpiClient(kLargestFile);
    ChildProgram store(link.inReceiverNamespace({"/usr/bin/python3", "-c", client, "store"}, "store.err"));
    EXPECT_EQ(store.readLine(), "0,\"No error\"") << link.errors("store.err");
    EXPECT_EQ(store.wait(), exited(0));

    ChildProgram read(link.inPeerNamespace({"/usr/bin/python3", "-c", client, "read"}, "read.err"));
    EXPECT_EQ(read.readLine(), std::to_string(kLargestFile + 8 + 2) + " True") << link.errors("read.err");
    EXPECT_TRUE(read.readLine().value_or("").ends_with(";0,\"No error\"")) << link.errors("read.err");
    EXPECT_EQ(read.wait(), exited(0));

    ChildProgram stall(link.inPeerNamespace({"/usr/bin/python3", "-c", client, "stall"}, "stall.err"));
    EXPECT_EQ(stall.readLine(), "asked") << link.errors("stall.err");
    ChildProgram ask(link.inPeerNamespace({"/usr/bin/python3", "-c", client, "ask"}, "ask.err"));
    EXPECT_TRUE(ask.readLine().value_or("").starts_with("KELLMAR,ORVIK,")) << link.errors("ask.err");
    EXPECT_EQ(ask.wait(), exited(0));
    EXPECT_EQ(stall.readLine(), "-430,\"Query DEADLOCKED\"") << link.errors("stall.err");
    EXPECT_EQ(stall.wait(), exited(0));

    std::string printed;
    EXPECT_EQ(link.stop(printed), exited(0)) << link.errors("firmware.err");
}

}  // namespace ppp_namespace_test
