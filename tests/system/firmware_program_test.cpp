// The firmware program as a user or a service manager runs it: every way a
// run is asked to end, a closed output, a second program on the same
// non-volatile file, odd files and a full disk, and command-line mistakes.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/net/tcp_client.h"
#include "tests/support/child_program.h"
#include "tests/support/temporary_folder.h"

namespace firmware_program_test {

using test_support::ChildProgram;
using test_support::exited;
using test_support::killedBy;
using test_support::readText;

constexpr const char* kStarted = "firmware: stored sequence 0 done";
// The driver's report of an image that the previous run did not leave
// through the power-fail path.
constexpr const char* kNotTrusted = "error 12481";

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
    // never share a port or a locked file.
    ChildProgram::Start firmwareOn(const std::filesystem::path& file) const {
        return firmware({"--nvram", file.string(), "--files", (folder / "firmware.files").string(), "--scpi-bind",
                         "127.0.0.1", "--scpi-port", std::to_string(net::testing::freeHostPort()), "--web-port",
                         std::to_string(net::testing::freeHostPort()), "--picture-port",
                         std::to_string(net::testing::freeHostPort())});
    }

    // Starts the firmware on the file and stops it with SIGTERM once it
    // runs; answers what it printed.
    std::string runAndStop() const {
        ChildProgram run(firmwareOn(nvram));
        EXPECT_TRUE(run.waitForLine(kStarted)) << run.printed();
        run.signal(SIGTERM);
        EXPECT_EQ(run.wait(), exited(0));
        return run.printed();
    }

    test_support::TemporaryFolder folder{"firmware_program"};
    const std::filesystem::path nvram = folder / "firmware.nvram";
    const std::filesystem::path errors = folder / "stderr.txt";
};

std::string signalName(const testing::TestParamInfo<int>& signal) { return sigabbrev_np(signal.param); }

// Each of these ends the run in order: the shutdown list runs and the
// memory goes through the power-fail path, so the next start trusts it.
class StopSignal : public FirmwareProgram, public testing::WithParamInterface<int> {};

TEST_P(StopSignal, EndsTheRunInOrderAndTheNextStartTrustsTheMemory) {
    {
        ChildProgram run(firmwareOn(nvram));
        ASSERT_TRUE(run.waitForLine(kStarted)) << run.printed();
        run.signal(GetParam());
        EXPECT_EQ(run.wait(), exited(0));
        EXPECT_NE(run.printed().find("firmware: shutdown list done\n"), std::string::npos) << run.printed();
        EXPECT_NE(run.printed().find("firmware: stopped\n"), std::string::npos);
    }
    EXPECT_EQ(runAndStop().find(kNotTrusted), std::string::npos);
}

// A stop that is already waiting when the program starts (it was started
// with the signal blocked) is served as soon as the program is ready.
TEST_P(StopSignal, PendingAtTheStartEndsTheRunInOrder) {
    ChildProgram::Start start = firmwareOn(nvram);
    start.pendingSignal = GetParam();
    ChildProgram run(start);
    EXPECT_EQ(run.wait(), exited(0));
    EXPECT_NE(run.printed().find(std::string(kStarted) + "\n"), std::string::npos) << run.printed();
    EXPECT_NE(run.printed().find("firmware: shutdown list done\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT), signalName);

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

// The panel as a person sees it: after the start-up the sheet shows its
// background, Colour 1, black against Colour 0's white, from which the
// colour RAM takes its polarity; the picture is there once the run ended.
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
    const std::string allBlack = "P4\n240 64\n" + std::string(1920, '\xFF');
    EXPECT_TRUE(readText(picture) == allBlack) << readText(picture).size() << " bytes";
    EXPECT_FALSE(std::filesystem::exists(folder / "panel.pbm.part"));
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
        {{"--clock", "fast", "--nvram"}, "--nvram needs a path"},
        {{"--nvram", ""}, "--nvram needs a path"},
        {{"--trace-byte-bus", "--scene"}, "--scene needs a file"},
        {{"--display", "panel.gif"},
         "--display panel.gif: the value must be a file name ending in .png or .pbm, or terminal"},
        {{"--trace-keys", "--panel"}, "--panel needs a socket path or pty"},
    };
    for (const Case& c : cases) {
        ChildProgram run(firmware(c.options));
        EXPECT_EQ(run.wait(), exited(2)) << c.complaint;
        EXPECT_EQ(readText(errors), "firmware: " + c.complaint + "\n(see firmware --help)\n");
    }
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
