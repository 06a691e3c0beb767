// The front panel of a running firmware pressed through its socket, with
// socat as a person at a terminal would, and the key trace that shows what
// the firmware received.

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

namespace panel_program_test {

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

}  // namespace panel_program_test
