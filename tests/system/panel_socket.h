#pragma once
// The panel's socket typed at, for the tests that boot the firmware in the
// test process and for those that start the program.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/patience.h"

namespace programs::testing {

// A person at the panel's socket (`firmware --panel PATH`): lines typed one
// after the other, and the panel's replies read back.
class PanelSocket {
public:
    explicit PanelSocket(std::string path) : path_(std::move(path)) {}
    ~PanelSocket() { close(); }
    PanelSocket(const PanelSocket&) = delete;
    PanelSocket& operator=(const PanelSocket&) = delete;

    // Types `lines` and waits until the panel has played them all: a last
    // line that names no key comes back as the panel's answer only once
    // every line before it is played.
    bool type(const std::vector<std::string>& lines) {
        const std::string mark = "played-" + std::to_string(++marks_);
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        text += mark + "\n";
        // A connection left from a run before is gone with that run's panel.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!connect()) return false;
            if (::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size())) {
                if (awaitReply("unknown key " + mark)) return true;
            }
            close();
        }
        return false;
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        heard_.clear();
    }

private:
    bool connect() {
        if (fd_ >= 0) return true;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
        return test_support::eventually(
            [&] {
                fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
                ::close(fd_);
                fd_ = -1;
                return false;
            },
            std::chrono::milliseconds(50));
    }
    bool awaitReply(const std::string& reply) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (heard_.find(reply) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            timeval wait{0, 50'000};
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            char buffer[512];
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got == 0) return false;
            if (got > 0) heard_.append(buffer, static_cast<std::size_t>(got));
        }
        heard_.erase(0, heard_.find(reply) + reply.size());
        return true;
    }

    std::string path_;
    int fd_ = -1;
    int marks_ = 0;
    std::string heard_;
};

}  // namespace programs::testing
