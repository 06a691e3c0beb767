// The UDP traces of a running firmware as a remote client sees them: a
// subscription over the SCPI port, the remote audio stream decoded by the
// project's own decoder script on 127.0.0.1, a frequency scan's values as
// tshark captures them on the loopback interface, and the default
// destination kept over a restart.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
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

// ---- Captured by tshark ----

constexpr const char* kTshark = "/usr/bin/tshark";

// tshark on the loopback interface, printing the payload of every datagram
// to `port` as hexadecimal, a line each, once its capture has begun.
ChildProgram startCapture(const test_support::TemporaryFolder& folder, std::uint16_t port) {
    ChildProgram::Start start;
    start.arguments = {kTshark, "-i", "lo", "-f", "udp dst port " + std::to_string(port), "-l", "-n",
                       "-a", "duration:60", "-T", "fields", "-e", "data.data"};
    start.errors = folder / "tshark.txt";
    return ChildProgram(start);
}

bool awaitCaptureStart(const test_support::TemporaryFolder& folder) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (test_support::readText(folder / "tshark.txt").find("Capturing on") != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::vector<std::uint8_t> bytesOfHex(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(at, 2), nullptr, 16)));
    }
    return bytes;
}

std::uint32_t bigEndianAt(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width && at + i < bytes.size(); ++i) value = value << 8 | bytes[at + i];
    return value;
}

// One value datagram with levels and receive frequencies (no optional
// header): its header fields and records.
struct CapturedValues {
    std::uint32_t magic = 0;
    std::uint32_t sequence = 0;
    std::uint32_t tag = 0;
    std::vector<std::int16_t> levels;
    std::vector<std::uint32_t> frequencies;
};

CapturedValues decodeValues(const std::vector<std::uint8_t>& datagram) {
    CapturedValues values;
    values.magic = bigEndianAt(datagram, 0, 4);
    values.sequence = bigEndianAt(datagram, 8, 2);
    values.tag = bigEndianAt(datagram, 16, 2);
    const std::uint32_t count = bigEndianAt(datagram, 20, 2);
    const std::size_t data = 28 + datagram.at(23);
    for (std::uint32_t n = 0; n < count; ++n) {
        values.levels.push_back(static_cast<std::int16_t>(bigEndianAt(datagram, data + 2 * n, 2)));
        values.frequencies.push_back(bigEndianAt(datagram, data + 2 * count + 4 * n, 4));
    }
    return values;
}

// A frequency scan of five steps over the 100 MHz carrier: its records
// leave as FSCan datagrams, the last record holding the cycle's end marks.
TEST(UdpTraceProgram, AFrequencyScansValuesAreCapturedOnTheLoopbackInterface) {
    if (!std::filesystem::exists(kTshark)) GTEST_SKIP() << "tshark is not installed (scripts/install-packages.sh)";
    test_support::TemporaryFolder folder{"udp_trace_capture"};
    const std::uint16_t scpiPort = freePort();
    const std::uint16_t tracePort = freePort();
    ChildProgram capture = startCapture(folder, tracePort);
    ASSERT_TRUE(awaitCaptureStart(folder)) << test_support::readText(folder / "tshark.txt");
    ChildProgram firmware = startFirmware(folder, scpiPort);
    ASSERT_TRUE(firmware.waitForLine("firmware: receiver running")) << firmware.printed();

    net::testing::TcpClient client(scpiPort);
    const std::string destination = "\"127.0.0.1\"," + std::to_string(tracePort);
    client.send("TRAC:UDP:TAG " + destination + ",FSC\n");
    client.send("TRAC:UDP:FLAG " + destination + ",\"VOLT:AC\",\"FREQ:RX\"\n");
    client.send("FREQ:MODE SWE;:FREQ:STAR 99.6 MHz;STOP 100.4 MHz;:SWE:STEP 200 kHz;DIR UP;COUN 1;DWEL 0;"
                ":OUTP:SQU OFF\n");
    client.send("SYST:ERR?\n");
    EXPECT_EQ(client.readLine(), "0,\"No error\"\r\n");
    client.send("INIT\n");

    std::vector<CapturedValues> datagrams;
    std::vector<std::uint32_t> frequencies;
    std::vector<std::int16_t> levels;
    while (frequencies.empty() || frequencies.back() != 0) {
        const std::optional<std::string> line = capture.readLine();
        if (!line) break;
        datagrams.push_back(decodeValues(bytesOfHex(*line)));
        const CapturedValues& got = datagrams.back();
        frequencies.insert(frequencies.end(), got.frequencies.begin(), got.frequencies.end());
        levels.insert(levels.end(), got.levels.begin(), got.levels.end());
    }
    ASSERT_FALSE(datagrams.empty()) << test_support::readText(folder / "tshark.txt");
    for (std::size_t n = 0; n < datagrams.size(); ++n) {
        EXPECT_EQ(datagrams[n].magic, 0x0007C3A5u);
        EXPECT_EQ(datagrams[n].sequence, n + 1) << "the destination's datagrams from 1";
        EXPECT_EQ(datagrams[n].tag, 101u) << "FSCan";
    }
    EXPECT_EQ(frequencies, (std::vector<std::uint32_t>{99600000, 99800000, 100000000, 100200000, 100400000, 0}));
    ASSERT_EQ(levels.size(), 6u);
    EXPECT_NEAR(levels[2], 650, 30) << "the carrier, in 0.1 dBuV";
    EXPECT_LT(levels[1], 300) << "noise beside it";
    EXPECT_EQ(levels[5], 2000) << "the cycle's end mark";
    capture.signal(SIGTERM);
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
