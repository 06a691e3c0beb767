// The firmware program as a user or a service manager runs it: every way a
// run is asked to end, a closed output, a second program on the same
// non-volatile file, odd files and a full disk, and command-line mistakes.

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "kernel/drivers/nonvolatile_driver.h"
#include "platform/board/memory/battery_ram.h"
#include "platform/byteorder/byte_order.h"

#include "tests/platform/net/tcp_client.h"
#include "tests/support/child_program.h"
#include "tests/support/patience.h"
#include "tests/support/temporary_folder.h"
#include "tests/system/panel_socket.h"

namespace firmware_program_test {

using test_support::ChildProgram;
using test_support::exited;
using test_support::killedBy;
using test_support::readText;

constexpr const char* kStarted = "firmware: receiver running at";
// The driver's report of an image that the previous run did not leave
// through the power-fail path.
constexpr const char* kNotTrusted = "error 12481";

// Whether the non-volatile memory's file holds the power-fail mark of a run
// that ended in order.
bool markedInOrder(const std::filesystem::path& nvram) {
    const std::string image = readText(nvram);
    const std::size_t at = kernel::kPowerFailMarkerAddress - board::BatteryRam::base;
    if (image.size() < at + 4) return false;
    return byteorder::load_big<std::uint32_t>(reinterpret_cast<const std::uint8_t*>(image.data() + at)) ==
           kernel::kPowerFailMarker;
}

class FirmwareProgram : public testing::Test {
protected:
    ChildProgram::Start firmware(std::vector<std::string> options) const {
        options.insert(options.begin(), FIRMWARE_PROGRAM);
        ChildProgram::Start start;
        start.arguments = options;
        start.errors = errors;
        return start;
    }
    // A run on the file, its servers on loopback ports of their own and its
    // file volume in the test's folder, so that test processes side by side
    // never share a port or a locked file. The firmware's time runs fast
    // (its start waits seconds for the modules in real time), unless the
    // test asks for the wall clock.
    ChildProgram::Start firmwareOn(const std::filesystem::path& file, const char* clock = "fast") const {
        return firmware({"--clock", clock, "--nvram", file.string(), "--files", (folder / "firmware.files").string(),
                         "--scpi-port", std::to_string(scpiPort), "--web-port",
                         std::to_string(net::testing::freeHostPort()), "--picture-port",
                         std::to_string(net::testing::freeHostPort())});
    }

    // Starts the firmware on the file and stops it with SIGTERM once it
    // runs; answers what it printed.
    std::string runAndStop() const {
        ChildProgram run(firmwareOn(nvram));
        EXPECT_TRUE(run.waitForLine(kStarted)) << run.printed();
        run.signal(SIGTERM);
        EXPECT_EQ(run.wait(), exited(0)) << run.printed() << readText(errors);
        return run.printed();
    }

    // Each run takes the port anew: a run's port stays taken for a while
    // after it has ended only for the clients' side of its connections.
    const std::uint16_t scpiPort = net::testing::freeHostPort();

    // Starts the firmware, stops it with `signal` once it runs and checks
    // that the run ended in order and that the next start trusts the memory.
    void expectAnOrderlyStop(int signal, const char* clock) const {
        {
            ChildProgram run(firmwareOn(nvram, clock));
            ASSERT_TRUE(run.waitForLine(kStarted)) << run.printed();
            run.signal(signal);
            EXPECT_EQ(run.wait(), exited(0));
            EXPECT_NE(run.printed().find("firmware: shutdown list done\n"), std::string::npos) << run.printed();
            EXPECT_NE(run.printed().find("firmware: stopped\n"), std::string::npos);
        }
        EXPECT_EQ(runAndStop().find(kNotTrusted), std::string::npos);
    }

    test_support::TemporaryFolder folder{"firmware_program"};
    const std::filesystem::path nvram = folder / "firmware.nvram";
    const std::filesystem::path errors = folder / "stderr.txt";
};

std::string signalName(const testing::TestParamInfo<int>& signal) { return sigabbrev_np(signal.param); }

// Each of these ends the run in order: the shutdown list runs and the
// memory goes through the power-fail path, so the next start trusts it.
class StopSignal : public FirmwareProgram, public testing::WithParamInterface<int> {};

TEST_P(StopSignal, EndsTheRunInOrderAndTheNextStartTrustsTheMemory) { expectAnOrderlyStop(GetParam(), "fast"); }

// A stop that is already waiting when the program starts (it was started
// with the signal blocked) ends it before the firmware boots: the memory is
// left as the last run left it.
TEST_P(StopSignal, PendingAtTheStartEndsTheRunBeforeTheBoot) {
    runAndStop();
    ChildProgram::Start start = firmwareOn(nvram);
    start.pendingSignal = GetParam();
    ChildProgram run(start);
    EXPECT_EQ(run.wait(), exited(0));
    EXPECT_EQ(run.printed().find("firmware: start-up list done"), std::string::npos) << run.printed();
    EXPECT_NE(run.printed().find("firmware: stopped\n"), std::string::npos) << run.printed();
    EXPECT_TRUE(markedInOrder(nvram));
}

// A setting stands once its query has confirmed it, though the receiver
// saves it to the memory only a moment later (changes are collected for a
// fifth of a second): a stop at once still keeps it, as the last of several
// clients' settings, for the next start.
TEST_P(StopSignal, KeepsEverySettingConfirmedBeforeIt) {
    {
        ChildProgram run(firmwareOn(nvram));
        ASSERT_TRUE(run.waitForLine(kStarted)) << run.printed();
        net::testing::TcpClient first(scpiPort);
        net::testing::TcpClient second(scpiPort);
        first.send("FREQ 98.5 MHz;FREQ?\n");
        EXPECT_EQ(first.readLine(), "98500000\r\n");
        second.send("BAND 15 kHz;BAND?;:FREQ 433.92 MHz;FREQ?\n");
        EXPECT_EQ(second.readLine(), "15000;433920000\r\n");
        run.signal(GetParam());
        EXPECT_EQ(run.wait(), exited(0)) << run.printed();
    }
    ChildProgram run(firmwareOn(nvram));
    ASSERT_TRUE(run.waitForLine(kStarted)) << run.printed();
    net::testing::TcpClient client(scpiPort);
    client.send("FREQ?;BAND?\n");
    EXPECT_EQ(client.readLine(), "433920000;15000\r\n");
    EXPECT_NE(run.printed().find("firmware: receiver running at 433920000 Hz"), std::string::npos) << run.printed();
    run.signal(SIGTERM);
    EXPECT_EQ(run.wait(), exited(0));
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT), signalName);

// The program's own clock, as a user runs it: the start waits out the
// modules' settle times on the wall clock, and the stop's waits are real.
TEST_F(FirmwareProgram, ARunOnTheWallClockEndsInOrderAndTheNextStartTrustsTheMemory) {
    expectAnOrderlyStop(SIGINT, "real");
}

// Stops at random moments of the first 300 ms, from the program's first
// instruction through its start (which the fast clock fits into that time),
// are each orderly: the run ends by itself with exit status 0 and leaves the
// memory marked as left in order, as the last run left it or as this one
// took it over. (The sanitizer's leak scan at the exit is not the stop's: the
// runs skip it.) How long a stop takes on a loaded host is no behaviour:
// wait() gives each run a minute before it counts it as hung and kills it.
TEST_F(FirmwareProgram, AStopAtAnyMomentOfTheStartEndsInOrder) {
    runAndStop();
    std::mt19937 random{std::random_device{}()};
    for (int run = 0; run < 10; ++run) {
        const auto at = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 299'999)(random));
        ChildProgram::Start start = firmwareOn(nvram);
        start.environment = {"ASAN_OPTIONS=detect_leaks=0"};
        ChildProgram firmware(start);
        ASSERT_TRUE(firmware.waitUntilItHolds(SIGTERM));
        std::this_thread::sleep_for(at);
        firmware.signal(SIGTERM);
        EXPECT_EQ(firmware.wait(), exited(0)) << "stopped " << at.count() << " us after the start";
        EXPECT_NE(firmware.printed().find("firmware: stopped\n"), std::string::npos) << firmware.printed();
        EXPECT_TRUE(markedInOrder(nvram)) << at.count() << " us";
    }
}

TEST_F(FirmwareProgram, ALostOrCrashedRunLeavesTheMemoryDistrusted) {
    {
        ChildProgram run(firmwareOn(nvram));
        ASSERT_TRUE(run.waitForLine(kStarted));
        run.signal(SIGKILL);
        EXPECT_EQ(run.wait(), killedBy(SIGKILL));
    }
    EXPECT_NE(runAndStop().find(kNotTrusted), std::string::npos);
}

// firmware | head: the reader goes away, and the instrument goes on.
TEST_F(FirmwareProgram, AClosedOutputDoesNotEndTheRun) {
    ChildProgram run(firmwareOn(nvram));
    ASSERT_TRUE(run.readLine());
    run.closeOutput();
    ::usleep(1'500'000);  // the start goes on writing its progress
    run.signal(SIGTERM);
    EXPECT_EQ(run.wait(), exited(0));
    EXPECT_EQ(runAndStop().find(kNotTrusted), std::string::npos);
}

TEST_F(FirmwareProgram, ASecondProgramOnTheSameFileIsRefused) {
    ChildProgram first(firmwareOn(nvram));
    ASSERT_TRUE(first.waitForLine(kStarted));
    ChildProgram second(firmwareOn(nvram));
    EXPECT_EQ(second.wait(), exited(1));
    EXPECT_EQ(readText(errors), "firmware: " + nvram.string() + ": in use by another program\n");
    first.signal(SIGTERM);
    EXPECT_EQ(first.wait(), exited(0));
}

// A mistyped path must not cost another file its content.
TEST_F(FirmwareProgram, AFileOfAnotherSizeIsRefusedAndLeftAsItIs) {
    const std::filesystem::path other = folder / "notes.txt";
    std::ofstream(other) << "not the memory";
    ChildProgram run(firmwareOn(other));
    EXPECT_EQ(run.wait(), exited(1));
    EXPECT_EQ(readText(errors), "firmware: " + other.string() + ": holds 14 bytes, the device has 28672\n");
    EXPECT_EQ(readText(other), "not the memory");
}

TEST_F(FirmwareProgram, AFullDiskIsReportedAtTheStart) {
    const std::filesystem::path small = folder / "small";
    std::filesystem::create_directory(small);
    ChildProgram::Start start = firmwareOn(small / "firmware.nvram");
    start.smallFilesystem = small;
    ChildProgram run(start);
    const test_support::Ending ending = run.wait();
    if (ending == exited(test_support::kNoSmallFilesystem))
        GTEST_SKIP() << "this system lets no test mount a filesystem";
    EXPECT_EQ(ending, exited(1));
    EXPECT_NE(readText(errors).find("firmware.nvram: cannot reserve 28672 bytes: No space left on device"),
              std::string::npos)
        << readText(errors);
}

// A user learns from the start's lines where to reach each face: the SCPI
// port (on this host only unless asked otherwise, and said so; the link's
// line names the receiver's own port and the host port that carries it,
// which --scpi-port moves), the two web
// servers' addresses, the panel's socket and the serial line's terminal,
// each there as printed.
TEST_F(FirmwareProgram, TheStartSaysWhereEachFaceIsReachable) {
    ChildProgram::Start start = firmwareOn(nvram);
    start.arguments.insert(start.arguments.end(), {"--panel", (folder / "panel").string()});
    ChildProgram run(start);
    ASSERT_TRUE(run.waitForLine(kStarted)) << run.printed();
    const std::string printed = run.printed();
    const auto endpoints = [&](const std::string& pattern) {
        std::vector<std::uint16_t> ports;
        const std::regex line(pattern);
        for (auto at = std::sregex_iterator(printed.begin(), printed.end(), line); at != std::sregex_iterator(); ++at) {
            ports.push_back(static_cast<std::uint16_t>(std::stoi((*at)[1])));
        }
        return ports;
    };
    const std::vector<std::uint16_t> scpi = endpoints(
        R"(firmware: SCPI at 127\.0\.0\.1:(\d+) \(this host only; --scpi-bind 0\.0\.0\.0 opens it to the network\)\n)");
    const std::vector<std::uint16_t> web = endpoints(R"(firmware: web file server at http://127\.0\.0\.1:(\d+)/\n)");
    const std::vector<std::uint16_t> picture =
        endpoints(R"(firmware: display-picture server at http://127\.0\.0\.1:(\d+)/\n)");
    for (const std::vector<std::uint16_t>* ports : {&scpi, &web, &picture}) {
        ASSERT_EQ(ports->size(), 1u) << printed;
        net::testing::TcpClient client;
        EXPECT_TRUE(client.connect(ports->front())) << ports->front();
    }
    EXPECT_NE(printed.find("firmware: remote-control link le0 at 192.168.0.2, port 5555 of the receiver, on 127.0.0.1:" +
                           std::to_string(scpi.front()) + " of this host\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("firmware: front panel at " + (folder / "panel").string() + "\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_socket(folder / "panel"));
    std::smatch terminal;
    ASSERT_TRUE(std::regex_search(printed, terminal, std::regex(R"(firmware: serial remote control on (\S+)\n)")))
        << printed;
    EXPECT_TRUE(std::filesystem::is_character_file(terminal[1].str())) << terminal[1];
    run.signal(SIGTERM);
    EXPECT_EQ(run.wait(), exited(0));
}

// A port moved over SCPI is announced as the first one was, at once, also
// when the output goes to a file or a pipe: whoever reads it learns where
// SCPI went.
TEST_F(FirmwareProgram, AMovedScpiPortIsAnnouncedAtOnce) {
    ChildProgram run(firmwareOn(nvram));
    ASSERT_TRUE(run.waitForLine(kStarted)) << run.printed();
    const std::uint16_t moved = net::testing::freeHostPort(5000, 9999);
    net::testing::TcpClient client(scpiPort);
    client.send("SYST:COMM:LAN:PORT " + std::to_string(moved) + "\n");
    EXPECT_TRUE(run.waitForLine("firmware: SCPI at 127.0.0.1:" + std::to_string(moved))) << run.printed();
    run.signal(SIGTERM);
    EXPECT_EQ(run.wait(), exited(0));
}

// A loopback port that another program holds: a listening socket on a port
// the host picks, kept for the test's time.
class TakenPort {
public:
    TakenPort() : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        auto* generic = reinterpret_cast<sockaddr*>(&address);
        if (::bind(socket_, generic, length) == 0 && ::listen(socket_, 1) == 0 &&
            ::getsockname(socket_, generic, &length) == 0) {
            port = std::to_string(ntohs(address.sin_port));
        }
    }
    ~TakenPort() { ::close(socket_); }
    TakenPort(const TakenPort&) = delete;
    TakenPort& operator=(const TakenPort&) = delete;

    std::string port;

private:
    int socket_;
};

// Another program holds the port of every face: each says on standard error
// which face it is, where it would listen, the host's own reason and the
// option that moves it. The receiver runs on (the serial line and the panel
// need no port), and the line that says so names the faces not available.
TEST_F(FirmwareProgram, FacesWhosePortsAreTakenSayWhyAndTheRunningLineNamesThem) {
    const TakenPort scpi, web, picture, router;
    ChildProgram run(firmware({"--clock", "fast", "--nvram", nvram.string(), "--files",
                               (folder / "firmware.files").string(), "--scpi-port", scpi.port, "--web-port", web.port,
                               "--picture-port", picture.port, "--serial-router", router.port}));
    ASSERT_TRUE(run.waitForLine(kStarted)) << run.printed() << readText(errors);
    const std::string taken = std::strerror(EADDRINUSE);
    const std::string shown = readText(errors);
    for (const std::string& refusal :
         {"firmware: SCPI cannot listen on 127.0.0.1:" + scpi.port + ": " + taken + "; --scpi-port moves it\n",
          "firmware: web file server cannot listen on 127.0.0.1:" + web.port + ": " + taken + "; --web-port moves it\n",
          "firmware: display-picture server cannot listen on 127.0.0.1:" + picture.port + ": " + taken +
              "; --picture-port moves it\n",
          "firmware: serial router cannot listen on 127.0.0.1:" + router.port + ": " + taken +
              "; --serial-router moves it\n"}) {
        EXPECT_NE(shown.find(refusal), std::string::npos) << refusal << "\nnot in\n" << shown;
    }
    const std::string printed = run.printed();
    std::smatch running;
    ASSERT_TRUE(std::regex_search(printed, running, std::regex(R"(firmware: receiver running at [^;\n]*; not available: (.*)\n)")))
        << printed;
    std::vector<std::string> named;
    const std::string list = running[1];
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t end = std::min(list.find(", ", at), list.size());
        named.push_back(list.substr(at, end - at));
        at = end + 2;
    }
    std::ranges::sort(named);
    EXPECT_EQ(named, (std::vector<std::string>{"SCPI", "display-picture server", "serial router", "web file server"}));
    EXPECT_EQ(printed.find("serial router on port"), std::string::npos) << "a router that cannot listen is not announced";
    run.signal(SIGTERM);
    EXPECT_EQ(run.wait(), exited(0));
}

// The SCPI port asked for is the port the server listens on and the start
// line names, on every rack: on a receiver whose remote interface is the
// serial line too, which has no network link to give the server a port.
TEST_F(FirmwareProgram, TheScpiPortAskedForIsThePortUsedOnEveryRack) {
    std::vector<std::filesystem::path> racks;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(RECEIVER_SOURCE_DIR) + "/data/racks")) {
        if (entry.path().extension() == ".rack") racks.push_back(entry.path());
    }
    ASSERT_FALSE(racks.empty());
    // All at once, each in files of its own.
    std::vector<std::string> ports;
    std::vector<std::unique_ptr<ChildProgram>> runs;
    for (std::size_t i = 0; i < racks.size(); ++i) {
        const std::string name = racks[i].stem().string();
        ports.push_back(std::to_string(net::testing::freeHostPort()));
        ChildProgram::Start start =
            firmware({"--clock", "fast", "--rack", racks[i].string(), "--nvram", (folder / (name + ".nvram")).string(),
                      "--files", (folder / (name + ".files")).string(), "--scpi-port", ports[i], "--web-port",
                      std::to_string(net::testing::freeHostPort()), "--picture-port",
                      std::to_string(net::testing::freeHostPort())});
        start.errors = folder / (name + ".err");
        runs.push_back(std::make_unique<ChildProgram>(start));
    }
    for (std::size_t i = 0; i < racks.size(); ++i) {
        ChildProgram& run = *runs[i];
        EXPECT_TRUE(run.waitForLine(kStarted)) << racks[i] << "\n" << run.printed();
        EXPECT_NE(run.printed().find("firmware: SCPI at 127.0.0.1:" + ports[i] + " "), std::string::npos)
            << racks[i] << "\n" << run.printed();
        net::testing::TcpClient client;
        const bool connected = client.connect(static_cast<std::uint16_t>(std::stoi(ports[i])));
        EXPECT_TRUE(connected) << racks[i];
        if (connected) {
            client.send("*IDN?\n");
            EXPECT_EQ(client.readLine().rfind("KELLMAR,ORVIK,", 0), 0u) << racks[i];
        }
        run.signal(SIGTERM);
        EXPECT_EQ(run.wait(), exited(0)) << racks[i];
    }
}

// The panel as a person sees it: after the start-up the receiver, which on
// this rack has an LED board and no display panel, shows the remote screen
// (the picture of its link and the link's settings), dark on the light that
// the colour RAM takes from Colour 0's white background; the picture is
// there once the run ended.
TEST_F(FirmwareProgram, TheDisplayIsShownInAPictureFile) {
    const std::filesystem::path picture = folder / "panel.pbm";
    ChildProgram::Start start = firmwareOn(nvram);
    start.arguments.insert(start.arguments.end(), {"--display", picture.string()});
    {
        ChildProgram run(start);
        ASSERT_TRUE(run.waitForLine(kStarted)) << run.printed();
        run.signal(SIGTERM);
        EXPECT_EQ(run.wait(), exited(0));
    }
    const std::string allLight = "P4\n240 64\n" + std::string(1920, '\0');
    const std::string shown = readText(picture);
    EXPECT_EQ(shown.size(), allLight.size());
    EXPECT_TRUE(shown != allLight) << "the remote screen is on the display";
    EXPECT_FALSE(std::filesystem::exists(folder / "panel.pbm.part"));
}

// The idle measurement keeps what the firmware writes in a folder of its
// own. Run from a copy of the scripts folder, with a stand-in that writes its
// files where the firmware does (where it is told, else in the working
// folder, which the script makes the tree's root), it leaves none in the tree.
TEST_F(FirmwareProgram, TheIdleMeasurementLeavesNoFilesInTheTree) {
    const std::filesystem::path tree = folder / "tree";
    std::filesystem::create_directories(tree / "scripts");
    for (const char* script : {"measure-idle.sh", "await-receiver.sh"}) {
        std::filesystem::copy_file(std::string(RECEIVER_SOURCE_DIR) + "/scripts/" + script, tree / "scripts" / script);
    }
    const std::filesystem::path standIn = folder / "firmware";
    std::ofstream(standIn) << R"(#!/bin/sh
files=firmware.files
nvram=firmware.nvram
while [ $# -gt 0 ]; do
    case $1 in --files) files=$2; shift ;; --nvram) nvram=$2; shift ;; esac
    shift
done
: >"$files"
: >"$nvram"
echo "firmware: receiver running"
exec sleep 3
)";
    std::filesystem::permissions(standIn, std::filesystem::perms::owner_all);
    const std::filesystem::path reference = folder / "tick_reference";
    std::ofstream(reference) << "#!/bin/sh\nexec sleep 5\n";
    std::filesystem::permissions(reference, std::filesystem::perms::owner_all);
    ChildProgram::Start start;
    start.arguments = {"/bin/bash", (tree / "scripts" / "measure-idle.sh").string(), "0", standIn.string(),
                       reference.string()};
    start.errors = errors;
    ChildProgram(start).wait();
    EXPECT_FALSE(std::filesystem::exists(tree / "firmware.files"));
    EXPECT_FALSE(std::filesystem::exists(tree / "firmware.nvram"));
}

TEST_F(FirmwareProgram, CommandLineMistakesAreNamed) {
    struct Case {
        std::vector<std::string> options;
        std::string complaint;
    };
    const std::vector<Case> cases{
        {{"--bogus"}, "unknown option --bogus"},
        {{"--clock"}, "--clock needs real or fast"},
        {{"--clock", "slow"}, "--clock slow: the value must be real or fast"},
        {{"--scpi-port", "70000"}, "--scpi-port 70000: the value must be a port number from 1 to 65535"},
        {{"--scpi-bind", "localhost"}, "--scpi-bind localhost: the value must be an IPv4 address"},
        {{"--web-port", "0"}, "--web-port 0: the value must be a port number from 1 to 65535"},
        {{"--web-bind", "any"}, "--web-bind any: the value must be an IPv4 address"},
        {{"--serial-router", "0"}, "--serial-router 0: the value must be a port number from 1 to 65535"},
        {{"--serial-router-bind", "any"}, "--serial-router-bind any: the value must be an IPv4 address"},
        {{"--clock", "fast", "--nvram"}, "--nvram needs a path"},
        {{"--nvram", ""}, "--nvram needs a path"},
        {{"--trace-byte-bus", "--scene"}, "--scene needs a file"},
        {{"--display", "panel.gif"},
         "--display panel.gif: the value must be a file name ending in .png or .pbm, or terminal"},
        {{"--trace-keys", "--panel"}, "--panel needs a socket path or pty"},
        {{"--demo", "0"}, "--demo 0: the value must be all or a page number from 1"},
    };
    // All at once, each with its standard error in a file of its own.
    std::vector<std::unique_ptr<ChildProgram>> runs;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ChildProgram::Start start = firmware(cases[i].options);
        start.errors = folder / ("stderr-" + std::to_string(i) + ".txt");
        runs.push_back(std::make_unique<ChildProgram>(start));
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(runs[i]->wait(), exited(2)) << cases[i].complaint;
        EXPECT_EQ(readText(folder / ("stderr-" + std::to_string(i) + ".txt")),
                  "firmware: " + cases[i].complaint + "\n(see firmware --help)\n");
    }
}

// RAM_BLOCKS_TAKEN above the most blocks the firmware runs with is refused
// at once, on a line that names that most; with the most taken, a key
// reaches the panel, SCPI answers and the stop is orderly. (A key then
// finds its block only while no other message is under way, as right after
// the start, so the knob is turned until a step gets through.)
TEST_F(FirmwareProgram, BlocksTakenForATestAreRefusedAboveTheMostThatStillRuns) {
    const auto refusal = [&](std::size_t taken) {
        ChildProgram::Start start = firmwareOn(nvram);
        start.environment = {"RAM_BLOCKS_TAKEN=" + std::to_string(taken)};
        EXPECT_EQ(ChildProgram(start).wait(), exited(1)) << taken;
        return readText(errors);
    };
    const std::regex line(R"(firmware: RAM_BLOCKS_TAKEN=(\d+): the value must be a number of blocks from 0 to (\d+), )"
                          R"(the most with which keys still reach the panel\n)");
    const std::string allTaken = refusal(128);
    std::smatch named;
    ASSERT_TRUE(std::regex_match(allTaken, named, line)) << allTaken;
    const std::size_t most = std::stoul(named[2]);
    const std::string oneMore = refusal(most + 1);
    ASSERT_TRUE(std::regex_match(oneMore, named, line)) << oneMore;
    EXPECT_EQ(std::stoul(named[1]), most + 1);
    EXPECT_FALSE(std::filesystem::exists(nvram)) << "a refused run touches no memory";

    const std::string panel = (folder / "panel").string();
    ChildProgram::Start start = firmwareOn(nvram);
    start.arguments.insert(start.arguments.end(), {"--panel", panel, "--trace-keys"});
    start.environment = {"RAM_BLOCKS_TAKEN=" + std::to_string(most)};
    ChildProgram run(start);
    ASSERT_TRUE(run.waitForLine(kStarted)) << run.printed() << readText(errors);
    EXPECT_NE(run.printed().find("firmware: " + std::to_string(most) + " of the 128 message blocks taken for the test\n"),
              std::string::npos);
    programs::testing::PanelSocket socket(panel);
    EXPECT_TRUE(test_support::eventually(
        [&] {
            return socket.type({"knob 1 +1"}) &&
                   readText(errors).find("key event: knob 1, count +1\n") != std::string::npos;
        },
        std::chrono::milliseconds(500)))
        << readText(errors);
    net::testing::TcpClient client(scpiPort);
    client.send("FREQ 98.5 MHz;FREQ?\n");
    EXPECT_EQ(client.readLine(), "98500000\r\n");
    run.signal(SIGTERM);
    EXPECT_EQ(run.wait(), exited(0)) << run.printed();
    EXPECT_NE(run.printed().find("firmware: stopped\n"), std::string::npos);
}

TEST_F(FirmwareProgram, HelpIsShownWhereverItStands) {
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--help"}, {"--clock", "fast", "--help"}, {"--bogus", "--help"}}) {
        ChildProgram run(firmware(options));
        EXPECT_EQ(run.wait(), exited(0));
        EXPECT_EQ(run.printed().rfind("usage: firmware [options]\n", 0), 0u) << run.printed();
    }
}

}  // namespace firmware_program_test
