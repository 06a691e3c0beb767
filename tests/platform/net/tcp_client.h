#pragma once
// A TCP client on the host, for tests that talk to the firmware's servers
// from a thread of their own: connect, send, read with a time-out, and
// see the connection closed. Every wait ends after a minute, so a server
// that stops answering fails the test instead of hanging it, while a server
// that a loaded host starts or serves slowly still passes.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace net::testing {

inline constexpr int kClientWaitMs = 60000;

// A loopback port that nothing holds right now. It is taken at random from
// below the range the host hands out for the local ends of outgoing
// connections: a port from that range can be taken by a client of a test
// running beside this one between the probe here and the server's bind.
inline std::uint16_t freeHostPort(int lowest = 10000, int highest = 29999) {
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> pick(lowest, highest);
    for (;;) {
        const auto port = static_cast<std::uint16_t>(pick(random));
        const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool free = ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(probe);
        if (free) return port;
    }
}

class TcpClient {
public:
    TcpClient() = default;
    explicit TcpClient(std::uint16_t port) { connect(port); }
    ~TcpClient() { close(); }
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    // Tries for a minute, while the server may still be starting.
    bool connect(std::uint16_t port) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kClientWaitMs);
        do {
            close();
            fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                const int one = 1;
                ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                return true;
            }
            ::usleep(10000);
        } while (std::chrono::steady_clock::now() < end);
        close();
        return false;
    }

    bool connected() const { return fd_ >= 0; }

    bool send(std::string_view bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Reads until `terminator` has arrived, the peer closes, or the wait
    // ends; answers what arrived up to and with the terminator.
    std::string readUntil(std::string_view terminator, int waitMs = kClientWaitMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        for (;;) {
            const std::size_t found = pending_.find(terminator);
            if (found != std::string::npos) {
                std::string answer = pending_.substr(0, found + terminator.size());
                pending_.erase(0, found + terminator.size());
                return answer;
            }
            if (!fill(end)) {
                std::string rest;
                rest.swap(pending_);
                return rest;
            }
        }
    }

    std::string readLine(int waitMs = kClientWaitMs) { return readUntil("\r\n", waitMs); }

    // Reads exactly `count` bytes, or what arrived before the wait ended.
    std::string readBytes(std::size_t count, int waitMs = kClientWaitMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (pending_.size() < count && fill(end)) {
        }
        std::string answer = pending_.substr(0, count);
        pending_.erase(0, answer.size());
        return answer;
    }

    // Whatever arrives within `waitMs`.
    std::string readFor(int waitMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (fill(end)) {
        }
        std::string answer;
        answer.swap(pending_);
        return answer;
    }

    // True once the peer has closed the connection (within the wait).
    bool closedByPeer(int waitMs = kClientWaitMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (!peerClosed_ && fill(end)) {
        }
        return peerClosed_;
    }

    // Ends both directions, so that a send or read on another thread returns.
    void shutdown() {
        if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
    }

    // Ends the sending direction only, as socat and nc -N do at the end of
    // their input: the peer sees the end, and its answers still arrive.
    void finishSending() {
        if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
    }

    // Resets the connection instead of ending it: what was sent and is still
    // on its way is dropped, and the peer sees the reset.
    void reset() {
        const linger abort{1, 0};
        if (fd_ >= 0) ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        close();
    }

    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        peerClosed_ = false;
        pending_.clear();
    }

private:
    // Appends what arrives next; false at the end of the wait or of the
    // connection.
    bool fill(std::chrono::steady_clock::time_point end) {
        if (fd_ < 0 || peerClosed_) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd watch{fd_, POLLIN, 0};
        if (::poll(&watch, 1, static_cast<int>(left.count())) <= 0) return false;
        char buffer[4096];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) {
            peerClosed_ = true;
            return false;
        }
        pending_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    int fd_ = -1;
    bool peerClosed_ = false;
    std::string pending_;
};

}  // namespace net::testing
