// The front panel of a running firmware pressed through its socket, with
// socat as a person at a terminal would, and the key trace that shows what
// the firmware received, and nothing of a password.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/net/tcp_client.h"
#include "tests/support/child_program.h"
#include "tests/support/temporary_folder.h"
#include "tests/system/panel_socket.h"

namespace panel_program_test {

using programs::testing::PanelSocket;
using test_support::ChildProgram;
using test_support::exited;
using test_support::readText;

// Waits until the file holds every one of `lines`; false after `time`.
bool waitForLines(const std::filesystem::path& file, const std::vector<std::string>& lines,
                  std::chrono::seconds time = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + time;
    for (;;) {
        const std::string text = readText(file);
        if (std::all_of(lines.begin(), lines.end(),
                        [&](const std::string& line) { return text.find(line + "\n") != std::string::npos; })) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) return false;
        ::usleep(50'000);
    }
}

TEST(PanelProgram, ThePanelSocketTakesKeysAndKnobStepsThatTheKeyTraceShows) {
    test_support::TemporaryFolder folder{"panel_program"};
    const std::string socket = (folder / "panel").string();
    const std::filesystem::path errors = folder / "stderr.txt";
    ChildProgram::Start start;
    start.arguments = {FIRMWARE_PROGRAM, "--nvram", (folder / "firmware.nvram").string(), "--files",
                       (folder / "firmware.files").string(), "--scpi-bind", "127.0.0.1", "--scpi-port",
                       std::to_string(net::testing::freeHostPort()), "--clock", "fast", "--panel", socket,
                       "--trace-keys"};
    start.errors = errors;
    ChildProgram run(start);
    ASSERT_TRUE(run.waitForLine("firmware: stored sequence 0 done")) << run.printed();
    EXPECT_NE(run.printed().find("firmware: front panel at " + socket + "\n"), std::string::npos);

    const std::filesystem::path typed = folder / "typed.txt";
    std::ofstream(typed) << "SK3\nknob 1 -3\nbogus\n";
    const int input = ::open(typed.c_str(), O_RDONLY | O_CLOEXEC);
    ChildProgram::Start person;
    // socat waits up to 20 s for the reply after it has sent everything.
    person.arguments = {"/usr/bin/socat", "-t", "20", "-", "UNIX-CONNECT:" + socket};
    person.errors = folder / "socat.txt";
    person.input = input;
    ChildProgram socat(person);
    EXPECT_TRUE(socat.waitForLine("panel: unknown key bogus")) << socat.printed();
    ::close(input);

    EXPECT_TRUE(waitForLines(errors, {"key event: code 412, group 16, index 2", "key event: knob 1, count -3"}))
        << readText(errors);
    run.signal(SIGTERM);
    EXPECT_EQ(run.wait(), exited(0));
    EXPECT_FALSE(std::filesystem::exists(socket)) << "the socket goes with the firmware";
}

std::size_t countOf(const std::string& text, const std::string& line) {
    std::size_t count = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
    return count;
}

// Waits until the trace holds `line` at least `count` times.
bool awaitTraced(const std::filesystem::path& trace, const std::string& line, std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (countOf(readText(trace), line) < count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        ::usleep(20'000);
    }
    return true;
}

// The key trace's line of a digit typed on the keypad.
std::string digitTrace(char digit) {
    return "key event: code " + std::to_string(digit) + ", group 0, index " + std::string(1, digit) + "\n";
}

const std::string kHidden = "key hidden\n";

std::vector<std::string> entryOf(const std::string& digits) {
    std::vector<std::string> keys;
    for (const char digit : digits) keys.emplace_back(1, digit);
    keys.emplace_back("ENTER");
    return keys;
}

struct Firmware {
    std::filesystem::path folder;
    std::string socket;
    std::filesystem::path trace;
    std::uint16_t scpiPort;

    ChildProgram::Start start() const {
        ChildProgram::Start start;
        start.arguments = {FIRMWARE_PROGRAM, "--nvram", (folder / "firmware.nvram").string(), "--files",
                           (folder / "firmware.files").string(), "--rack",
                           std::string(RECEIVER_SOURCE_DIR) + "/data/racks/display-panel.rack", "--scpi-bind",
                           "127.0.0.1", "--scpi-port", std::to_string(scpiPort), "--clock", "fast", "--panel", socket,
                           "--trace-keys"};
        start.errors = trace;
        return start;
    }
    // Types `keys` and waits until the trace holds `line` `count` times,
    // and a moment longer for what the last key brings up (a notice drops
    // the keys typed ahead of it).
    bool type(PanelSocket& panel, const std::vector<std::string>& keys, const std::string& line,
              std::size_t count) const {
        if (!panel.type(keys) || !awaitTraced(trace, line, count)) return false;
        ::usleep(500'000);
        return true;
    }
};

// A password set at the panel (RX-CONF, SYSTEM, PROTECT, EDIT PW, the new
// password twice), and after a restart typed into the lock box, wrong and
// then right: the key trace shows each of its keys as "key hidden" and none
// of its digits; the keys before the box and after it are traced as ever.
TEST(PanelProgram, TheKeyTraceHidesEveryKeyTypedWhileAPasswordIsAskedFor) {
    test_support::TemporaryFolder folder{"panel_password_trace"};
    Firmware firmware{folder.path(), (folder / "panel").string(), {}, net::testing::freeHostPort()};
    const std::string password = "2468";
    const std::string wrong = "1357";

    firmware.trace = folder / "first.txt";
    {
        ChildProgram run(firmware.start());
        ASSERT_TRUE(run.waitForLine("firmware: stored sequence 0 done")) << run.printed();
        net::testing::TcpClient client;
        ASSERT_TRUE(client.connect(firmware.scpiPort));
        for (const char* mode : {"FREQ:MODE SWE;*OPC?\n", "FREQ:MODE CW;*OPC?\n"}) {
            client.send(mode);
            ASSERT_EQ(client.readLine(), "1\r\n");
        }
        PanelSocket panel(firmware.socket);
        ASSERT_TRUE(panel.type({"SK4", "SK5", "SK1", "SK1"}));
        ASSERT_TRUE(firmware.type(panel, entryOf(password), kHidden, 5)) << readText(firmware.trace);
        ASSERT_TRUE(firmware.type(panel, entryOf(password), kHidden, 10)) << readText(firmware.trace);
        ASSERT_TRUE(firmware.type(panel, {"9"}, digitTrace('9'), 1)) << readText(firmware.trace);
        run.signal(SIGTERM);
        EXPECT_EQ(run.wait(), exited(0));
    }
    const std::string first = readText(firmware.trace);
    EXPECT_EQ(countOf(first, kHidden), 10u) << first;
    for (const char digit : password) EXPECT_EQ(first.find(digitTrace(digit)), std::string::npos) << first;

    firmware.trace = folder / "second.txt";
    {
        ChildProgram run(firmware.start());
        ASSERT_TRUE(run.waitForLine("firmware: stored sequence 0 done")) << run.printed();
        PanelSocket panel(firmware.socket);
        // SK1 does nothing on the start-up screen or in the box; once it
        // is traced hidden, the box is up.
        bool boxUp = false;
        for (int probe = 0; probe < 100 && !boxUp; ++probe) {
            ASSERT_TRUE(panel.type({"SK1"}));
            ::usleep(50'000);
            boxUp = countOf(readText(firmware.trace), kHidden) > 0;
        }
        ASSERT_TRUE(boxUp) << readText(firmware.trace);
        const std::size_t probes = countOf(readText(firmware.trace), kHidden);
        ASSERT_TRUE(firmware.type(panel, entryOf(wrong), kHidden, probes + 5)) << readText(firmware.trace);
        // ESC answers the notice of the wrong password.
        ASSERT_TRUE(firmware.type(panel, {"ESC"}, kHidden, probes + 6)) << readText(firmware.trace);
        ASSERT_TRUE(firmware.type(panel, entryOf(password), kHidden, probes + 11)) << readText(firmware.trace);
        ASSERT_TRUE(firmware.type(panel, {"9"}, digitTrace('9'), 1)) << readText(firmware.trace);
        run.signal(SIGTERM);
        EXPECT_EQ(run.wait(), exited(0));
    }
    const std::string second = readText(firmware.trace);
    for (const char digit : password + wrong) EXPECT_EQ(second.find(digitTrace(digit)), std::string::npos) << second;
}

}  // namespace panel_program_test

