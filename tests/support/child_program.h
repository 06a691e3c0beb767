#pragma once
// A program started as a user starts it, for tests: its arguments, its
// standard streams, signals sent to it, and how it ended. Standard output is
// a pipe that the test reads line by line, unless the test hands the child
// a descriptor of its own (a socket, a terminal); standard error goes to a
// file that the test reads afterwards. A child still running when the test
// ends is killed. The waits' limits are minutes: they end a test whose program
// hangs, and a loaded host may take many seconds to start a program or to
// hand it the processor.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/small_filesystem.h"

namespace test_support {

// How a child ended: its exit status, or the signal that ended it.
struct Ending {
    int status = -1;  // -1 when a signal ended it
    int signal = 0;
    bool operator==(const Ending&) const = default;
};
inline Ending exited(int status) { return {status, 0}; }
inline Ending killedBy(int signal) { return {-1, signal}; }

inline std::string readText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class ChildProgram {
public:
    struct Start {
        std::vector<std::string> arguments;  // the first is the program's path
        std::filesystem::path errors;        // standard error goes here
        int input = -1;                      // standard input; /dev/null when -1
        int output = -1;                     // standard output; a pipe to the test when -1
        // Blocked and raised in the child before it starts the program, so
        // that the program starts with the signal pending.
        int pendingSignal = 0;
        // Mounted as a filesystem of smallFilesystemBytes in the child's own
        // mount namespace before the program starts.
        std::filesystem::path smallFilesystem;
        std::size_t smallFilesystemBytes = 16 * 1024;
        // NAME=VALUE entries added to the program's environment.
        std::vector<std::string> environment;
    };

    // Returns once the program runs: the child has replaced itself with it
    // (or failed to), so that a signal sent from now on reaches the program.
    explicit ChildProgram(const Start& start) {
        int out[2] = {-1, -1};
        int started[2] = {-1, -1};
        if (start.output < 0 && ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        if (::pipe2(started, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        std::vector<std::string> arguments = start.arguments;
        std::vector<std::string> environment = start.environment;
        for (char** variable = environ; *variable != nullptr; ++variable) environment.emplace_back(*variable);
        const std::vector<char*> argv = pointersTo(arguments);
        const std::vector<char*> envp = pointersTo(environment);
        const std::string folder = start.smallFilesystem.string();
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("no fork");
        if (pid_ == 0) {
            runChild(start, out[1], argv, envp, folder);
        }
        if (out[1] >= 0) ::close(out[1]);
        output_ = out[0];
        // The end of `started` closes at the exec.
        ::close(started[1]);
        char ignored = 0;
        while (::read(started[0], &ignored, 1) < 0 && errno == EINTR) {
        }
        ::close(started[0]);
    }
    ~ChildProgram() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0) ::close(output_);
    }
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    void signal(int number) const { ::kill(pid_, number); }
    // The program's process id (a program a wrapper replaced itself with
    // keeps it).
    int pid() const { return pid_; }

    // Waits until the program blocks or catches `number`, from when the
    // signal can no longer end it by its default action; false when it never
    // does within `time`. The exec closes the start pipe before the program's
    // first instruction has run, and on a loaded host that gap lasts
    // milliseconds, in which the kernel would still end it by the default.
    bool waitUntilItHolds(int number, std::chrono::milliseconds time = std::chrono::minutes(1)) const {
        const auto deadline = std::chrono::steady_clock::now() + time;
        const unsigned long long bit = 1ULL << (number - 1);
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
            unsigned long long held = 0;
            for (std::string line; std::getline(status, line);) {
                if (line.starts_with("SigBlk:") || line.starts_with("SigCgt:")) {
                    held |= std::stoull(line.substr(7), nullptr, 16);
                }
            }
            if ((held & bit) != 0) return true;
            ::usleep(100);
        }
        return false;
    }

    // The next whole line of standard output, without its end; nothing when
    // the output ends or the time passes first.
    std::optional<std::string> readLine(std::chrono::milliseconds time = std::chrono::minutes(3)) {
        const auto deadline = std::chrono::steady_clock::now() + time;
        for (;;) {
            if (const std::size_t end = printed_.find('\n', searched_); end != std::string::npos) {
                std::string line = printed_.substr(searched_, end - searched_);
                searched_ = end + 1;
                return line;
            }
            if (!readSome(deadline)) return std::nullopt;
        }
    }

    // Reads standard output until a whole line that holds `text` has come;
    // false when the output ends or the time passes first.
    bool waitForLine(const std::string& text, std::chrono::milliseconds time = std::chrono::minutes(3)) {
        const auto deadline = std::chrono::steady_clock::now() + time;
        while (const std::optional<std::string> line = readLine(std::chrono::duration_cast<std::chrono::milliseconds>(
                   deadline - std::chrono::steady_clock::now()))) {
            if (line->find(text) != std::string::npos) return true;
        }
        return false;
    }

    // Stops reading standard output: the program's next write finds no reader.
    void closeOutput() {
        ::close(output_);
        output_ = -1;
    }

    // Waits for the end; a child still running after `time` is killed and
    // reported as killed by SIGKILL. The rest of standard output is read.
    Ending wait(std::chrono::milliseconds time = std::chrono::minutes(3)) {
        const auto deadline = std::chrono::steady_clock::now() + time;
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            if (output_ < 0 || !readSome(std::chrono::steady_clock::now() + std::chrono::milliseconds(20))) {
                ::usleep(10'000);
            }
        }
        pid_ = -1;
        while (output_ >= 0 && readSome(std::chrono::steady_clock::now() + std::chrono::milliseconds(100))) {
        }
        return WIFEXITED(status) ? exited(WEXITSTATUS(status)) : killedBy(WTERMSIG(status));
    }

    // What the program printed on standard output so far.
    const std::string& printed() const { return printed_; }

private:
    static std::vector<char*> pointersTo(std::vector<std::string>& texts) {
        std::vector<char*> pointers;
        for (std::string& text : texts) pointers.push_back(text.data());
        pointers.push_back(nullptr);
        return pointers;
    }

    [[noreturn]] static void runChild(const Start& start, int out, const std::vector<char*>& argv,
                                      const std::vector<char*>& envp, const std::string& folder) {
        const int input = start.input >= 0 ? start.input : ::open("/dev/null", O_RDONLY);
        const int errors = ::open(start.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(input, 0);
        ::dup2(start.output >= 0 ? start.output : out, 1);
        ::dup2(errors, 2);
        if (!folder.empty() && !mountSmallFilesystem(folder.c_str(), start.smallFilesystemBytes)) {
            ::_exit(kNoSmallFilesystem);
        }
        if (start.pendingSignal != 0) {
            sigset_t blocked;
            sigemptyset(&blocked);
            sigaddset(&blocked, start.pendingSignal);
            ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
            ::raise(start.pendingSignal);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }

    // Answers false at the end of the output or at the deadline.
    bool readSome(std::chrono::steady_clock::time_point deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd entry{output_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) return false;
        char buffer[4096];
        const ssize_t got = ::read(output_, buffer, sizeof buffer);
        if (got <= 0) return false;
        printed_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    pid_t pid_ = -1;
    int output_ = -1;
    std::string printed_;
    std::size_t searched_ = 0;
};

}  // namespace test_support
