#pragma once
// Well-behaved HTTP clients at once, each on a thread of its own: connect,
// send the whole request head in one write, read to the server's close,
// and again, until the time is up. Every answer is checked; what a client
// could not get whole is a failure. Every
// wait ends after a generous limit, so a server that stops answering
// shows as failures, never as a hang.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace programs::testing {

struct DownloadLoad {
    std::size_t whole = 0;
    // Connections closed with no byte, answers cut short or wrong, and
    // connections refused or never answered.
    std::size_t empty = 0;
    std::size_t wrong = 0;
    std::size_t unanswered = 0;
    double seconds = 0;
    std::vector<double> latencies;  // of the whole downloads, in seconds

    std::size_t failures() const { return empty + wrong + unanswered; }
    double perSecond() const { return seconds > 0 ? static_cast<double>(whole) / seconds : 0; }
    // The latency that 99 % of the whole downloads kept within.
    double p99() const {
        if (latencies.empty()) return 0;
        std::vector<double> sorted = latencies;
        std::sort(sorted.begin(), sorted.end());
        const auto at = static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(sorted.size()))) - 1;
        return sorted[std::min(at, sorted.size() - 1)];
    }
};

namespace download_load {

inline constexpr int kDownloadWaitMs = 30'000;

enum class Outcome { whole, empty, wrong, unanswered };

using AnswerCheck = std::function<bool(const std::string& answer)>;

// One request on a fresh connection, read until the server closes it.
inline Outcome downloadOnce(std::uint16_t port, std::string_view head, const AnswerCheck& isWhole) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::send(fd, head.data(), head.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(head.size())) {
        ::close(fd);
        return Outcome::unanswered;
    }
    std::string answer;
    char piece[65536];
    bool closed = false;
    for (pollfd wait{fd, POLLIN, 0}; !closed && ::poll(&wait, 1, kDownloadWaitMs) == 1;) {
        const ssize_t got = ::recv(fd, piece, sizeof piece, 0);
        if (got > 0) {
            answer.append(piece, static_cast<std::size_t>(got));
        } else {
            closed = true;
        }
    }
    ::close(fd);
    if (!closed) return Outcome::unanswered;
    if (answer.empty()) return Outcome::empty;
    return isWhole(answer) ? Outcome::whole : Outcome::wrong;
}

}  // namespace download_load

// `clients` clients download `path` from the loopback port, each again and
// again for `duration`; `isWhole` tells a whole answer, head and body.
inline DownloadLoad loadDownloads(std::uint16_t port, const std::string& path,
                                  const download_load::AnswerCheck& isWhole, int clients,
                                  std::chrono::milliseconds duration) {
    using Clock = std::chrono::steady_clock;
    const std::string head = "GET " + path + " HTTP/1.0\r\n\r\n";
    DownloadLoad load;
    std::mutex lock;
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + duration;
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&] {
            DownloadLoad own;
            while (Clock::now() < end) {
                const Clock::time_point asked = Clock::now();
                switch (download_load::downloadOnce(port, head, isWhole)) {
                    case download_load::Outcome::whole:
                        ++own.whole;
                        own.latencies.push_back(std::chrono::duration<double>(Clock::now() - asked).count());
                        break;
                    case download_load::Outcome::empty: ++own.empty; break;
                    case download_load::Outcome::wrong: ++own.wrong; break;
                    case download_load::Outcome::unanswered: ++own.unanswered; break;
                }
            }
            const std::lock_guard<std::mutex> held(lock);
            load.whole += own.whole;
            load.empty += own.empty;
            load.wrong += own.wrong;
            load.unanswered += own.unanswered;
            load.latencies.insert(load.latencies.end(), own.latencies.begin(), own.latencies.end());
        });
    }
    for (std::thread& thread : threads) thread.join();
    load.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return load;
}

}  // namespace programs::testing
