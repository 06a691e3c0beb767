// The flashloader program as a user starts it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "flashloader/host_peer.h"
#include "flashloader/loader.h"
#include "tests/support/child_program.h"
#include "tests/support/temporary_folder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using test_support::ChildProgram;
using test_support::exited;
using test_support::readText;

// Each test talks to a real child process through host_ and judges it by its exit status, its
// error text and the files it leaves in the folder.
class Program : public testing::Test {
protected:
    // This body runs before the members are destroyed: a program still reading its channel meets
    // the end of the stream first, then program_ goes, and the folder with its files goes last.
    ~Program() override {
        if (host_ >= 0) {
            ::close(host_);
        }
    }

    // Starts the program with standard input and output on a socket whose
    // other end is host(), standard output on a pipe when asked.
    void start(std::vector<std::string> options, bool stdout_to_pipe = false) {
        // A failed assertion here leaves start() only; the calling test goes on.
        int ends[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        // The options were taken by value, so putting the program's path in front leaves the
        // caller's list as it was.
        options.insert(options.begin(), FLASHLOADER_PROGRAM);
        ChildProgram::Start start;
        start.arguments = options;
        start.errors = errors;
        start.input = ends[1];
        start.output = stdout_to_pipe ? -1 : ends[1];
        // The program has to hold its end before ours is closed. Were ends[1] left open here, a
        // read on host_ would never meet the end of the stream after the program exits.
        program_.emplace(start);
        ::close(ends[1]);
        // A test may start several programs in turn; the earlier host end is given up here so that
        // descriptors do not pile up.
        if (host_ >= 0) {
            ::close(host_);
        }
        host_ = ends[0];
    }

    test_support::Ending ending() { return program_->wait(); }
    int exit_status() { return ending().status; }
    // Works only after start() with stdout_to_pipe set, since otherwise the output goes to host_.
    // No line at all reads as an empty string.
    std::string first_output_line() { return program_->readLine().value_or(""); }

    std::vector<std::string> flash_options() {
        return {"--flash", flash_file.string(), "--picture", (folder / "display.pbm").string()};
    }

    // Declared before the paths because their initialisers use it.
    test_support::TemporaryFolder folder{"flashloader_program"};
    const std::filesystem::path flash_file = folder / "board.flash";
    const std::filesystem::path errors = folder / "stderr.txt";
    std::optional<ChildProgram> program_;
    int host_ = -1;
};

TEST_F(Program, HelpNamesEveryOption) {
    start({"--help"});
    std::string help;
    char buffer[256];
    // The text may arrive in pieces of any size, so it is gathered until read gives 0, when the
    // program has closed its end, or fails. Only then is the exit status waited for, so a long
    // text cannot block the program on a full socket.
    for (ssize_t got = 0; (got = ::read(host_, buffer, sizeof buffer)) > 0;) {
        help.append(buffer, static_cast<std::size_t>(got));
    }
    EXPECT_EQ(exit_status(), 0);
    for (const char* option : {"--channel stdio|pty", "--flash FILE", "--flash-chip CODE", "--picture FILE|terminal",
                               "--fail erase|program", "--help"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
}

TEST_F(Program, AnUpdateOverStandardStreamsEndsWithTheHandOver) {
    start(flash_options());
    const Bytes image{'f', 'i', 'r', 'm', 'w', 'a', 'r', 'e', '!'};
    flashloader::LoaderPeer peer(host_);
    peer.connect();
    peer.update(flashloader::firmware_start, image);
    peer.run();
    EXPECT_EQ(exit_status(), 0);
    EXPECT_NE(readText(errors).find("handing over to the firmware at 0xF8020000"), std::string::npos);
    // The nine image bytes lie 0x20000 into the file, matching the address in the message, and the
    // three bytes after them still have the erased value 0xFF.
    EXPECT_EQ(readText(flash_file).substr(0x20000, 12), std::string("firmware!\xFF\xFF\xFF", 12));
    EXPECT_EQ(readText(folder / "display.pbm").substr(0, 10), "P4\n240 64\n");
}

TEST_F(Program, ALoaderThatStopsEndsWithStatus2) {
    start(flash_options());
    flashloader::LoaderPeer peer(host_);
    peer.connect();
    peer.run();  // the firmware region is erased
    EXPECT_EQ(exit_status(), 2);
    EXPECT_NE(readText(errors).find("stopped"), std::string::npos);
}

TEST_F(Program, AHostThatClosesTheChannelEndsItWithStatus3) {
    start(flash_options());
    flashloader::LoaderPeer(host_).connect();
    ::close(host_);
    // Keeps the destructor from closing the same number twice, which by then could belong to
    // another descriptor.
    host_ = -1;
    EXPECT_EQ(exit_status(), 3);
}

TEST_F(Program, InjectedEraseFailuresReachTheHost) {
    std::vector<std::string> options = flash_options();
    // The extra options follow the flash options, so the run differs from a normal update in the
    // injected failure alone.
    options.insert(options.end(), {"--fail", "erase"});
    start(options);
    flashloader::LoaderPeer peer(host_);
    peer.connect();
    EXPECT_THROW(peer.erase(), flashloader::PeerError);
}

TEST_F(Program, OtherChipsMakeAFlashFileOfTheirSize) {
    std::vector<std::string> options = flash_options();
    options.insert(options.end(), {"--flash-chip", "0020"});
    start(options);
    // The connection is awaited first: measured straight after start(), the file might not have
    // been made yet.
    flashloader::LoaderPeer(host_).connect();
    EXPECT_EQ(std::filesystem::file_size(flash_file), 0x80000U);
}

TEST_F(Program, APseudoTerminalChannelIsNamedOnStandardOutput) {
    std::vector<std::string> options = flash_options();
    options.insert(options.end(), {"--channel", "pty"});
    start(options, true);
    // Reading the line also waits until the program has its terminal ready to be opened.
    const std::string terminal = first_output_line();
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    const int fd = ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0) << terminal;
    flashloader::LoaderPeer peer(fd);
    peer.connect();
    EXPECT_EQ(peer.version(), flashloader::loader_version);
    peer.run();
    // Nothing was programmed, so the run request meets erased flash and ends as it does over
    // standard streams.
    EXPECT_EQ(exit_status(), 2);
    ::close(fd);
}

TEST_F(Program, CommandLineMistakesAreNamedAndEndWithStatus1) {
    struct Case {
        std::vector<std::string> options;
        std::string complaint;
    };
    const std::vector<Case> cases{
        {{"--bogus"}, "unknown option --bogus"},
        {{"--speed", "9"}, "unknown option --speed"},
        {{"--flash"}, "--flash needs a file"},
        {{"--channel", "serial"}, "--channel serial: the value must be stdio or pty"},
        {{"--fail", "read"}, "--fail read: the value must be erase or program"},
        {{"--flash-chip", "1234"},
         "--flash-chip 1234: no flash chip has that device code (0020, 00A4, 22DA, 225B, 22C4 or 2249)"},
    };
    for (const Case& c : cases) {
        start(c.options);
        // Waiting before the file is read makes sure that the message is complete. The comparison
        // covers the whole file, so a complaint left from an earlier case would fail it.
        EXPECT_EQ(exit_status(), 1) << c.complaint;
        EXPECT_EQ(readText(errors), "flashloader: " + c.complaint + "\n(see flashloader --help)\n");
    }
}

TEST_F(Program, HelpIsShownWhereverItStands) {
    start({"--flash", "x.flash", "--bogus", "--help"}, true);
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // beginning of the line.
    EXPECT_EQ(first_output_line().rfind("Usage: flashloader", 0), 0u);
    EXPECT_EQ(exit_status(), 0);
}

// Two loaders on one flash file would program over each other.
TEST_F(Program, ASecondLoaderOnTheSameFlashFileIsRefused) {
    start(flash_options());
    // An answer from the first loader shows that it is up; without it, the second could reach the
    // file first and the wrong one would be refused.
    flashloader::LoaderPeer(host_).connect();
    ChildProgram::Start second;
    second.arguments = {FLASHLOADER_PROGRAM, "--flash", flash_file.string()};
    second.errors = folder / "second.txt";
    ChildProgram refused(second);
    EXPECT_EQ(refused.wait(), exited(1));
    EXPECT_EQ(readText(folder / "second.txt"), "flashloader: " + flash_file.string() + ": in use by another program\n");
    // The refusal must leave the first loader serving. The socket still works after the earlier
    // temporary peer is gone, because the fixture keeps and closes the descriptor.
    flashloader::LoaderPeer(host_).connect();
}

TEST_F(Program, AFlashFileOfTheWrongSizeIsRefused) {
    // The temporary stream closes at the end of this statement, so all 14 characters are in the
    // file before the program opens it.
    std::ofstream(flash_file) << "something else";
    start(flash_options());
    EXPECT_EQ(exit_status(), 1);
    EXPECT_NE(readText(errors).find("holds 14 bytes"), std::string::npos);
}

}  // namespace
