// The flashloader program as a user starts it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "flashloader/host_peer.h"
#include "flashloader/loader.h"

extern char** environ;

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string read_text(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

class Program : public testing::Test {
protected:
    Program() { std::filesystem::create_directories(folder); }
    ~Program() override {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (host_ >= 0) {
            ::close(host_);
        }
        std::filesystem::remove_all(folder);
    }

    // Starts the program with standard input and output on a socket whose
    // other end is host(), standard output on a pipe when asked.
    void start(std::vector<std::string> options, bool stdout_to_pipe = false) {
        int ends[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        int out[2] = {-1, -1};
        if (stdout_to_pipe) {
            ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
        posix_spawn_file_actions_adddup2(&actions, stdout_to_pipe ? out[1] : ends[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        options.insert(options.begin(), FLASHLOADER_PROGRAM);
        std::vector<char*> argv;
        for (std::string& option : options) {
            argv.push_back(option.data());
        }
        argv.push_back(nullptr);
        ASSERT_EQ(::posix_spawn(&pid_, FLASHLOADER_PROGRAM, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        host_ = ends[0];
        if (stdout_to_pipe) {
            ::close(out[1]);
            output_ = out[0];
        }
    }

    int exit_status() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string first_output_line() {
        std::string line;
        char c = 0;
        while (::read(output_, &c, 1) == 1 && c != '\n') {
            line += c;
        }
        ::close(output_);
        return line;
    }

    std::vector<std::string> flash_options() {
        return {"--flash", flash_file.string(), "--picture", (folder / "display.pbm").string()};
    }

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("flashloader_program_" + std::to_string(::getpid()));
    const std::filesystem::path flash_file = folder / "board.flash";
    const std::filesystem::path errors = folder / "stderr.txt";
    pid_t pid_ = -1;
    int host_ = -1;
    int output_ = -1;
};

TEST_F(Program, HelpListsTheHostOptions) {
    start({"--help"}, true);
    const std::string first = first_output_line();
    EXPECT_EQ(exit_status(), 0);
    EXPECT_NE(first.find("Usage: flashloader"), std::string::npos);
}

TEST_F(Program, HelpNamesEveryOption) {
    start({"--help"});
    std::string help;
    char buffer[256];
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
    EXPECT_NE(read_text(errors).find("handing over to the firmware at 0xF8020000"), std::string::npos);
    EXPECT_EQ(read_text(flash_file).substr(0x20000, 12), std::string("firmware!\xFF\xFF\xFF", 12));
    EXPECT_EQ(read_text(folder / "display.pbm").substr(0, 10), "P4\n240 64\n");
}

TEST_F(Program, ALoaderThatStopsEndsWithStatus2) {
    start(flash_options());
    flashloader::LoaderPeer peer(host_);
    peer.connect();
    peer.run();  // the firmware region is erased
    EXPECT_EQ(exit_status(), 2);
    EXPECT_NE(read_text(errors).find("stopped"), std::string::npos);
}

TEST_F(Program, AHostThatClosesTheChannelEndsItWithStatus3) {
    start(flash_options());
    flashloader::LoaderPeer(host_).connect();
    ::close(host_);
    host_ = -1;
    EXPECT_EQ(exit_status(), 3);
}

TEST_F(Program, InjectedEraseFailuresReachTheHost) {
    std::vector<std::string> options = flash_options();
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
    flashloader::LoaderPeer(host_).connect();
    EXPECT_EQ(std::filesystem::file_size(flash_file), 0x80000U);
}

TEST_F(Program, APseudoTerminalChannelIsNamedOnStandardOutput) {
    std::vector<std::string> options = flash_options();
    options.insert(options.end(), {"--channel", "pty"});
    start(options, true);
    const std::string terminal = first_output_line();
    const int fd = ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0) << terminal;
    flashloader::LoaderPeer peer(fd);
    peer.connect();
    EXPECT_EQ(peer.version(), flashloader::loader_version);
    peer.run();
    EXPECT_EQ(exit_status(), 2);
    ::close(fd);
}

TEST_F(Program, BadOptionsEndWithStatus1) {
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--channel", "serial"}, {"--flash-chip", "1234"}, {"--flash"}, {"--speed", "9"}}) {
        start(options);
        EXPECT_EQ(exit_status(), 1);
        ::close(host_);
        host_ = -1;
    }
}

TEST_F(Program, AFlashFileOfTheWrongSizeIsRefused) {
    std::ofstream(flash_file) << "something else";
    start(flash_options());
    EXPECT_EQ(exit_status(), 1);
    EXPECT_NE(read_text(errors).find("holds 14 bytes"), std::string::npos);
}

}  // namespace
