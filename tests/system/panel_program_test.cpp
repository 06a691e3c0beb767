// The front panel of a running firmware pressed through its socket, with
// socat as a person at a terminal would, and the key trace that shows what
// the firmware received, and nothing of a password; the panel handed to a
// remote client and back, read off the display's picture file.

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
#include "tests/system/entry_picture.h"
#include "tests/system/panel_socket.h"

namespace panel_program_test {

using programs::testing::kMainScreenLabels;
using programs::testing::kNumberEntryLabels;
using programs::testing::PanelSocket;
using programs::testing::SoftkeyLabels;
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
    // The display's picture file; none without.
    std::filesystem::path display = {};

    ChildProgram::Start start() const {
        ChildProgram::Start start;
        start.arguments = {FIRMWARE_PROGRAM, "--nvram", (folder / "firmware.nvram").string(), "--files",
                           (folder / "firmware.files").string(), "--rack",
                           std::string(RECEIVER_SOURCE_DIR) + "/data/racks/display-panel.rack", "--scpi-bind",
                           "127.0.0.1", "--scpi-port", std::to_string(scpiPort), "--clock", "fast", "--panel", socket,
                           "--trace-keys"};
        if (!display.empty()) start.arguments.insert(start.arguments.end(), {"--display", display.string()});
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

// The display as the firmware last wrote it to its picture file: a PBM
// marks ink with 1, as the display's frame does.
modules::LcdFramePicture shownPicture(const std::filesystem::path& file) {
    modules::LcdFramePicture frame{};
    const std::string header = "P4\n240 64\n";
    const std::string text = readText(file);
    if (text.size() == header.size() + frame.size()) std::copy(text.begin() + header.size(), text.end(), frame.begin());
    return frame;
}

// Every row of text on the display, for a failure's message.
std::string displayText(const modules::LcdFramePicture& frame) {
    std::string text;
    const programs::testing::PanelPicture picture(frame);
    for (const std::string& row : picture.readArea(0, modules::kLcdFrameWidth - 1, 0, modules::kLcdFrameHeight - 1)) {
        text += "\n  " + row;
    }
    return text;
}

// Waits until the display shows what `holds` looks for.
template <typename Holds>
bool awaitDisplay(const std::filesystem::path& file, Holds holds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!holds(shownPicture(file))) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        ::usleep(20'000);
    }
    return true;
}

// The remote screen fills the display: no softkey labels, the link it is
// held by (the LAN) at its top.
bool remoteScreenShown(const modules::LcdFramePicture& frame) {
    const programs::testing::PanelPicture picture(frame);
    return picture.softkeyLabels() == SoftkeyLabels{} && picture.shows("LAN", 0, modules::kLcdFrameWidth - 1, 0, 20);
}

bool awaitLabels(const std::filesystem::path& file, const SoftkeyLabels& labels) {
    return awaitDisplay(file, [&](const auto& frame) { return programs::testing::labelsBesideEntry(frame) == labels; });
}

std::string answerTo(net::testing::TcpClient& client, const std::string& query) {
    client.send(query + "\n");
    std::string answer = client.readLine();
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
    return answer;
}

// The receiver's frequency once it is no longer `from`, or `from` after a
// while: a key's setting reaches the receiver a moment after the panel has
// played it.
std::string frequencyAfter(net::testing::TcpClient& client, const std::string& from) {
    std::string frequency;
    for (int look = 0; look < 100; ++look) {
        frequency = answerTo(client, "FREQ?");
        if (frequency != from) break;
        ::usleep(20'000);
    }
    return frequency;
}

// The hand-over as a person at the panel and a remote client meet it in
// the running firmware: "12" typed on the main screen, the remote screen
// brought by DISP:ENAB OFF, 3 ENTER SK1 refused, LOCAL: the main screen
// comes back with its labels, the display enabled and no part of the
// entry, and 5 ENTER tunes 5 MHz; the next entry shows ESCAPE against its
// window's edge next to SK6, which escapes. A panel connection closed mid-entry behind the remote
// screen leaves no entry either once the next connection has typed LOCAL.
TEST(PanelProgram, LocalGivesBackTheScreenWithoutTheNumberBeingTypedWhenTheRemoteScreenCame) {
    test_support::TemporaryFolder folder{"panel_handover"};
    Firmware firmware{folder.path(), (folder / "panel").string(), folder / "stderr.txt",
                      net::testing::freeHostPort(), folder / "display.pbm"};
    ChildProgram run(firmware.start());
    ASSERT_TRUE(run.waitForLine("firmware: stored sequence 0 done")) << run.printed();
    net::testing::TcpClient client;
    ASSERT_TRUE(client.connect(firmware.scpiPort));
    for (const char* mode : {"FREQ:MODE SWE;*OPC?", "FREQ:MODE CW;*OPC?", "FREQ 100 MHz;*OPC?"}) {
        ASSERT_EQ(answerTo(client, mode), "1");
    }
    const std::filesystem::path& display = firmware.display;
    const auto shown = [&] { return displayText(shownPicture(display)); };
    ASSERT_TRUE(awaitLabels(display, kMainScreenLabels)) << shown();
    const auto typedIs = [](const std::string& number) {
        return [number](const auto& frame) { return programs::testing::typedNumber(frame) == number; };
    };

    PanelSocket panel(firmware.socket);
    ASSERT_TRUE(panel.type({"1", "2"}));
    ASSERT_TRUE(awaitDisplay(display, typedIs("12"))) << shown();
    ASSERT_EQ(answerTo(client, "DISP:ENAB OFF;*OPC?"), "1");
    ASSERT_TRUE(awaitDisplay(display, remoteScreenShown)) << shown();
    ASSERT_TRUE(panel.type({"3", "ENTER", "SK1"}));
    EXPECT_EQ(answerTo(client, "FREQ?"), "100000000") << "the remote screen takes no key";
    EXPECT_EQ(answerTo(client, "DISP:ENAB?"), "0");

    ASSERT_TRUE(panel.type({"LOCAL"}));
    EXPECT_TRUE(awaitLabels(display, kMainScreenLabels)) << shown();
    EXPECT_EQ(programs::testing::typedNumber(shownPicture(display)), "") << "no half entry comes back";
    EXPECT_EQ(answerTo(client, "DISP:ENAB?"), "1");
    ASSERT_TRUE(panel.type({"5", "ENTER"}));
    EXPECT_EQ(frequencyAfter(client, "100000000"), "5000000");

    ASSERT_TRUE(panel.type({"7"}));
    EXPECT_TRUE(awaitLabels(display, kNumberEntryLabels)) << shown();
    ASSERT_TRUE(panel.type({"SK6"}));
    EXPECT_TRUE(awaitLabels(display, kMainScreenLabels)) << "ESCAPE (SK6) escapes" << shown();

    ASSERT_TRUE(panel.type({"1", "2"}));
    ASSERT_TRUE(awaitDisplay(display, typedIs("12"))) << shown();
    panel.close();
    ASSERT_EQ(answerTo(client, "DISP:ENAB OFF;*OPC?"), "1");
    ASSERT_TRUE(awaitDisplay(display, remoteScreenShown)) << shown();
    ASSERT_TRUE(panel.type({"LOCAL"}));
    EXPECT_TRUE(awaitLabels(display, kMainScreenLabels)) << shown();
    EXPECT_EQ(programs::testing::typedNumber(shownPicture(display)), "");
    ASSERT_TRUE(panel.type({"9", "ENTER"}));
    EXPECT_EQ(frequencyAfter(client, "5000000"), "9000000");
    EXPECT_EQ(answerTo(client, "SYST:ERR?"), "0,\"No error\"");

    run.signal(SIGTERM);
    EXPECT_EQ(run.wait(), exited(0));
}

}  // namespace panel_program_test

