// The UDP traces of a running firmware as a remote client sees them: a
// subscription over the SCPI port, the remote audio stream decoded by the
// project's own decoder script on 127.0.0.1, and the default destination
// kept over a restart.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/platform/net/tcp_client.h"
#include "tests/support/child_program.h"
#include "tests/support/temporary_folder.h"

namespace udp_trace_program_test {

using test_support::ChildProgram;
using test_support::exited;

// The firmware with its files in `folder`; its SCPI port is `scpiPort`.
ChildProgram startFirmware(const test_support::TemporaryFolder& folder, std::uint16_t scpiPort) {
    ChildProgram::Start start;
    start.arguments = {FIRMWARE_PROGRAM, "--nvram", (folder / "firmware.nvram").string(), "--files",
                       (folder / "firmware.files").string(), "--scpi-bind", "127.0.0.1", "--scpi-port",
                       std::to_string(scpiPort), "--clock", "fast"};
    start.errors = folder / "stderr.txt";
    return ChildProgram(start);
}

// The decoder script, listening until it has decoded `count` datagrams.
ChildProgram startDecoder(const test_support::TemporaryFolder& folder, std::uint16_t port, int count) {
    ChildProgram::Start start;
    start.arguments = {"/usr/bin/python3", UDP_TRACE_DECODER, "--port", std::to_string(port), "--count",
                       std::to_string(count), "--timeout", "30"};
    start.errors = folder / "decoder.txt";
    return ChildProgram(start);
}

// The decoded lines, after the decoder's first line.
std::vector<std::string> decodedLines(ChildProgram& decoder, int count) {
    std::vector<std::string> lines;
    while (static_cast<int>(lines.size()) < count) {
        const std::optional<std::string> line = decoder.readLine();
        if (!line) break;
        lines.push_back(*line);
    }
    return lines;
}

// 127.0.0.1's port, as the tests' free ports are.
std::uint16_t freePort() { return net::testing::freeHostPort(); }

TEST(UdpTraceProgram, ASubscribedClientReceivesTheRemoteAudioAsDecodableDatagrams) {
    test_support::TemporaryFolder folder{"udp_trace_audio"};
    const std::uint16_t scpiPort = freePort();
    const std::uint16_t tracePort = freePort();
    ChildProgram decoder = startDecoder(folder, tracePort, 6);
    ASSERT_TRUE(decoder.waitForLine("listening on 127.0.0.1")) << decoder.printed();
    ChildProgram firmware = startFirmware(folder, scpiPort);
    ASSERT_TRUE(firmware.waitForLine("firmware: receiver running")) << firmware.printed();

    net::testing::TcpClient client(scpiPort);
    const std::string destination = "\"127.0.0.1\"," + std::to_string(tracePort);
    client.send("TRAC:UDP:TAG " + destination + ",AUD\n");
    client.send("TRAC:UDP:FLAG " + destination + ",\"OPT\",\"SWAP\"\n");
    client.send("SYST:AUD:REM:MOD 2\n");
    client.send("SYST:ERR?\n");
    EXPECT_EQ(client.readLine(), "0,\"No error\"\r\n");
    EXPECT_TRUE(firmware.waitForLine("firmware: UDP trace destination 1 at 127.0.0.1, port " +
                                     std::to_string(tracePort)));

    const std::vector<std::string> lines = decodedLines(decoder, 6);
    ASSERT_EQ(lines.size(), 6u) << decoder.printed();
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        EXPECT_EQ(line.find("\"error\""), std::string::npos) << line;
        EXPECT_NE(line.find("\"sequence\": " + std::to_string(n + 1) + ","), std::string::npos) << line;
        EXPECT_NE(line.find("\"tag\": 401"), std::string::npos) << line;
    }
    EXPECT_NE(lines.back().find("\"audio_mode\": 2, \"sample_size\": 2"), std::string::npos) << lines.back();
    EXPECT_NE(lines.back().find("\"audio\": true"), std::string::npos) << lines.back();
    client.send("SYST:AUD:REM:MOD 0\n");
    firmware.signal(SIGTERM);
    EXPECT_EQ(firmware.wait(), exited(0));
}

TEST(UdpTraceProgram, TheDefaultDestinationIsBackAfterARestart) {
    test_support::TemporaryFolder folder{"udp_trace_default"};
    const std::uint16_t scpiPort = freePort();
    const std::uint16_t tracePort = freePort();
    const std::string port = std::to_string(tracePort);
    {
        ChildProgram firmware = startFirmware(folder, scpiPort);
        ASSERT_TRUE(firmware.waitForLine("firmware: receiver running")) << firmware.printed();
        net::testing::TcpClient client(scpiPort);
        client.send("TRAC:UDP:DEF:TAG \"127.0.0.1\"," + port + ",AUD\n");
        client.send("TRAC:UDP?\n");
        EXPECT_EQ(client.readLine().find("DEF \"127.0.0.1\", " + port + ", AUD"), 0u);
        client.close();
        ::usleep(1'500'000);  // the stored default reaches the non-volatile memory with the next save
        firmware.signal(SIGTERM);
        EXPECT_EQ(firmware.wait(), exited(0));
    }
    ChildProgram decoder = startDecoder(folder, tracePort, 2);
    ASSERT_TRUE(decoder.waitForLine("listening on 127.0.0.1")) << decoder.printed();
    ChildProgram firmware = startFirmware(folder, scpiPort);
    ASSERT_TRUE(firmware.waitForLine("firmware: receiver running")) << firmware.printed();
    const std::string restored = "firmware: UDP trace destination 0 at 127.0.0.1, port " + port;
    EXPECT_TRUE(firmware.printed().find(restored) != std::string::npos || firmware.waitForLine(restored))
        << firmware.printed();
    net::testing::TcpClient client(scpiPort);
    client.send("SYST:AUD:REM:MOD 1\n");
    const std::vector<std::string> lines = decodedLines(decoder, 2);
    ASSERT_EQ(lines.size(), 2u) << decoder.printed();
    EXPECT_NE(lines[0].find("\"sequence\": 1,"), std::string::npos) << lines[0];
    client.send("SYST:AUD:REM:MOD 0\n");
    firmware.signal(SIGTERM);
    EXPECT_EQ(firmware.wait(), exited(0));
}

}  // namespace udp_trace_program_test
