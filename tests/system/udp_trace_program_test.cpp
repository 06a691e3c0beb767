// The UDP traces of a running firmware as a remote client sees them: a
// subscription over the SCPI port, the remote audio stream decoded by the
// project's own decoder script on 127.0.0.1, the coded speech decoded by
// sox from a WAV file, a frequency scan's values as tshark captures them on
// the loopback interface, and the default destination kept over a restart.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/byteorder/byte_order.h"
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
                       std::to_string(count), "--timeout", "180"};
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

// ---- Coded speech, decoded by sox ----

constexpr const char* kSox = "/usr/bin/sox";
constexpr std::uint32_t kSpeechBlockBytes = 65;
constexpr std::uint32_t kSpeechBlockSamples = 320;
constexpr double kSampleRate = 8000;

// A datagram socket on 127.0.0.1 at a port the host chose.
class DatagramReceiver {
public:
    DatagramReceiver() : fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port_ = ntohs(address.sin_port);
        }
    }
    ~DatagramReceiver() { ::close(fd_); }
    DatagramReceiver(const DatagramReceiver&) = delete;
    DatagramReceiver& operator=(const DatagramReceiver&) = delete;

    std::uint16_t port() const { return port_; }
    // The next datagram, or nothing after a minute without one.
    std::optional<std::vector<std::uint8_t>> receive() {
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, 60000) != 1) return std::nullopt;
        std::vector<std::uint8_t> datagram(65536);
        const ssize_t length = ::recv(fd_, datagram.data(), datagram.size(), 0);
        if (length < 0) return std::nullopt;
        datagram.resize(static_cast<std::size_t>(length));
        return datagram;
    }

private:
    int fd_;
    std::uint16_t port_ = 0;
};

// The audio of the datagrams of `mode` (read from their optional header),
// until `bytes` are together; the first `skipped` datagrams of the mode are
// left out while the demodulator settles.
std::vector<std::uint8_t> audioOfMode(DatagramReceiver& receiver, std::int16_t mode, std::size_t bytes,
                                      int skipped) {
    std::vector<std::uint8_t> audio;
    while (audio.size() < bytes) {
        const std::optional<std::vector<std::uint8_t>> datagram = receiver.receive();
        if (!datagram) break;
        const std::vector<std::uint8_t>& d = *datagram;
        if (d.size() < 32 || byteorder::load_be16(&d[16]) != 401 || d[23] != 24) continue;
        if (static_cast<std::int16_t>(byteorder::load_be16(&d[28])) != mode || skipped-- > 0) continue;
        audio.insert(audio.end(), d.begin() + 28 + 24, d.end());
    }
    return audio;
}

// The blocks as a WAV file of format 0x31 (GSM 6.10, two frames a block).
std::vector<std::uint8_t> wavOfSpeechBlocks(const std::vector<std::uint8_t>& blocks) {
    const auto dataBytes = static_cast<std::uint32_t>(blocks.size());
    constexpr std::size_t kHeaderBytes = 60;
    std::vector<std::uint8_t> file(kHeaderBytes + blocks.size());
    std::uint8_t* p = file.data();
    const auto tag = [](std::uint8_t* at, const char* text) { std::copy(text, text + 4, at); };
    tag(p, "RIFF");
    byteorder::store_le32(p + 4, 52 + dataBytes);
    tag(p + 8, "WAVE");
    tag(p + 12, "fmt ");
    byteorder::store_le32(p + 16, 20);
    byteorder::store_le16(p + 20, 0x31);
    byteorder::store_le16(p + 22, 1);     // channels
    byteorder::store_le32(p + 24, 8000);  // samples a second
    byteorder::store_le32(p + 28, 1625);  // bytes a second
    byteorder::store_le16(p + 32, kSpeechBlockBytes);
    byteorder::store_le16(p + 34, 0);  // bits a sample
    byteorder::store_le16(p + 36, 2);  // extra format bytes
    byteorder::store_le16(p + 38, kSpeechBlockSamples);
    tag(p + 40, "fact");
    byteorder::store_le32(p + 44, 4);
    byteorder::store_le32(p + 48, dataBytes / kSpeechBlockBytes * kSpeechBlockSamples);
    tag(p + 52, "data");
    byteorder::store_le32(p + 56, dataBytes);
    std::copy(blocks.begin(), blocks.end(), file.begin() + kHeaderBytes);
    return file;
}

// The amplitude of the component at `hertz` (Goertzel).
double amplitudeAt(const std::vector<double>& samples, double hertz) {
    const double coefficient = 2 * std::cos(2 * M_PI * hertz / kSampleRate);
    double previous = 0, beforePrevious = 0;
    for (const double sample : samples) {
        const double next = sample + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = next;
    }
    const double power =
        previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    return 2 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(samples.size());
}

struct Tone {
    double hertz = 0;
    double amplitude = 0;
};

// The strongest component between 100 Hz and 3.8 kHz, in 2 Hz steps.
Tone dominantTone(const std::vector<double>& samples) {
    Tone strongest;
    for (double hertz = 100; hertz <= 3800; hertz += 2) {
        const double amplitude = amplitudeAt(samples, hertz);
        if (amplitude > strongest.amplitude) strongest = {hertz, amplitude};
    }
    return strongest;
}

// The demodulated short-wave AM broadcast of the default scene (60 %, a
// 400 Hz tone) as mode 13's coded speech: the blocks, put into a WAV file
// as a user would, decode with sox to the scene's tone at the level the
// same audio has as 16-bit samples (mode 10).
TEST(UdpTraceProgram, CodedSpeechBlocksDecodeAsAWavFileToTheScenesTone) {
    if (!std::filesystem::exists(kSox)) GTEST_SKIP() << "sox is not installed (scripts/install-packages.sh)";
    test_support::TemporaryFolder folder{"udp_trace_speech"};
    DatagramReceiver receiver;
    ASSERT_NE(receiver.port(), 0);
    const std::uint16_t scpiPort = freePort();
    ChildProgram firmware = startFirmware(folder, scpiPort);
    ASSERT_TRUE(firmware.waitForLine("firmware: receiver running")) << firmware.printed();
    net::testing::TcpClient client(scpiPort);
    const std::string destination = "\"127.0.0.1\"," + std::to_string(receiver.port());
    client.send("FREQ 6.075 MHz;:DEM AM;:BAND 15 kHz\n");
    client.send("TRAC:UDP:TAG " + destination + ",AUD\n");
    client.send("TRAC:UDP:FLAG " + destination + ",\"OPT\"\n");
    client.send("SYST:AUD:REM:MOD 10\n");
    client.send("SYST:ERR?\n");
    EXPECT_EQ(client.readLine(), "0,\"No error\"\r\n");

    constexpr std::size_t kSamples = 16000;  // 2 s
    const std::vector<std::uint8_t> pcm = audioOfMode(receiver, 10, 2 * kSamples, 2);
    client.send("SYST:AUD:REM:MOD 13\n");
    // The coded stream from its first block: a decoder that joins later
    // lacks the long-term predictor's history, which for a steady tone it
    // takes seconds to build up. Half a second is left for the start.
    constexpr std::size_t kLeadSamples = 4000;
    constexpr std::size_t kBlockBytes = (kLeadSamples + kSamples) / kSpeechBlockSamples * kSpeechBlockBytes;
    const std::vector<std::uint8_t> blocks = audioOfMode(receiver, 13, kBlockBytes, 0);
    client.send("SYST:AUD:REM:MOD 0\n");
    firmware.signal(SIGTERM);
    EXPECT_EQ(firmware.wait(), exited(0));
    ASSERT_GE(pcm.size(), 2 * kSamples);
    ASSERT_GE(blocks.size(), kBlockBytes);
    ASSERT_EQ(blocks.size() % kSpeechBlockBytes, 0u);

    const std::filesystem::path wav = folder / "speech.wav";
    const std::filesystem::path raw = folder / "speech.raw";
    const std::vector<std::uint8_t> file = wavOfSpeechBlocks(blocks);
    std::ofstream(wav, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    ChildProgram::Start start;
    start.arguments = {kSox, wav.string(), "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", raw.string()};
    start.errors = folder / "sox.txt";
    ChildProgram sox(start);
    ASSERT_EQ(sox.wait(), exited(0)) << test_support::readText(folder / "sox.txt");
    const std::string decodedBytes = test_support::readText(raw);
    ASSERT_EQ(decodedBytes.size(), 2 * blocks.size() / kSpeechBlockBytes * kSpeechBlockSamples);

    std::vector<double> decoded;
    const auto* decodedData = reinterpret_cast<const std::uint8_t*>(decodedBytes.data());
    for (std::size_t i = 2 * kLeadSamples; i + 1 < decodedBytes.size(); i += 2) {
        decoded.push_back(static_cast<std::int16_t>(byteorder::load_le16(decodedData + i)));
    }
    std::vector<double> samples;
    for (std::size_t i = 0; i < kSamples; ++i) {
        samples.push_back(static_cast<std::int16_t>(byteorder::load_be16(&pcm[2 * i])));
    }
    const Tone sent = dominantTone(samples);
    const Tone heard = dominantTone(decoded);
    EXPECT_NEAR(sent.hertz, 400, 12) << "the scene's tone in the 16-bit samples";
    EXPECT_NEAR(heard.hertz, 400, 12) << "the scene's tone in the decoded speech";
    EXPECT_GT(sent.amplitude, 1000);
    EXPECT_NEAR(20 * std::log10(heard.amplitude / sent.amplitude), 0, 3)
        << "decoded tone " << heard.amplitude << ", sent " << sent.amplitude;
}

// ---- Captured by tshark ----

constexpr const char* kTshark = "/usr/bin/tshark";

// tshark on the loopback interface, printing the payload of every datagram
// to `port` as hexadecimal, a line each. It stops by itself after ten
// minutes, should the test end without stopping it.
ChildProgram startCapture(const test_support::TemporaryFolder& folder, std::uint16_t port) {
    ChildProgram::Start start;
    start.arguments = {kTshark, "-i", "lo", "-f", "udp dst port " + std::to_string(port), "-l", "-n",
                       "-a", "duration:600", "-T", "fields", "-e", "data.data"};
    start.errors = folder / "tshark.txt";
    return ChildProgram(start);
}

// On a loaded host tshark starts its capture many seconds after it was
// started, and its "Capturing on" comes before its capture has begun: a
// datagram sent to the port is repeated until the capture shows it.
bool awaitCapture(ChildProgram& capture, std::uint16_t port) {
    const int sender = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string probe = "capture probe";
    const std::string probeHex = "636170747572652070726f6265";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    bool seen = false;
    while (!seen && std::chrono::steady_clock::now() < deadline) {
        ::sendto(sender, probe.data(), probe.size(), 0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        while (const std::optional<std::string> line = capture.readLine(std::chrono::milliseconds(200))) {
            if (*line == probeHex) seen = true;
        }
    }
    ::close(sender);
    return seen;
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

constexpr std::uint32_t kValuesMagic = 0x0007C3A5u;

CapturedValues decodeValues(const std::vector<std::uint8_t>& datagram) {
    CapturedValues values;
    values.magic = bigEndianAt(datagram, 0, 4);
    if (values.magic != kValuesMagic) return values;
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
    // Held for the whole test, so that no program running beside it takes
    // the port; what the firmware sends it is read from the capture.
    const DatagramReceiver reservation;
    const std::uint16_t tracePort = reservation.port();
    ChildProgram capture = startCapture(folder, tracePort);
    ASSERT_TRUE(awaitCapture(capture, tracePort)) << test_support::readText(folder / "tshark.txt");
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
        const std::optional<std::string> line = capture.readLine(std::chrono::minutes(3));
        if (!line) break;
        const CapturedValues got = decodeValues(bytesOfHex(*line));
        // The loopback interface is shared: a datagram of another program
        // to the same port number, or a late probe, is not the firmware's.
        if (got.magic != kValuesMagic) continue;
        datagrams.push_back(got);
        frequencies.insert(frequencies.end(), got.frequencies.begin(), got.frequencies.end());
        levels.insert(levels.end(), got.levels.begin(), got.levels.end());
    }
    ASSERT_FALSE(datagrams.empty()) << test_support::readText(folder / "tshark.txt");
    for (std::size_t n = 0; n < datagrams.size(); ++n) {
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
