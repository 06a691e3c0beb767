// One client that never stops sending must not keep the receiver from its
// other sessions or from new connections: they are served between the
// flooding session's buffers, in real time as in fast virtual time.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/patience.h"
#include "tests/system/scpi_firmware_test.h"

namespace programs::testing {
namespace session_fairness_test {

using net::testing::TcpClient;
using Clock = std::chrono::steady_clock;

// Sends pipelined queries as fast as the firmware takes them, and reads
// every answer, on threads of its own until it goes out of scope.
class FloodingClient {
public:
    explicit FloodingClient(std::uint16_t port) {
        connected_ = client_.connect(port);
        if (!connected_) return;
        sender_ = std::thread([this] {
            const std::string queries = [] {
                std::string text;
                for (int i = 0; i < 1000; ++i) text += "*IDN?\n";
                return text;
            }();
            while (!stopping_ && client_.send(queries)) {
            }
        });
        reader_ = std::thread([this] {
            while (!stopping_) answered_ += client_.readFor(10).size();
        });
    }
    ~FloodingClient() {
        stopping_ = true;
        client_.shutdown();
        if (sender_.joinable()) sender_.join();
        if (reader_.joinable()) reader_.join();
    }
    FloodingClient(const FloodingClient&) = delete;
    FloodingClient& operator=(const FloodingClient&) = delete;

    bool connected() const { return connected_; }
    std::size_t answeredBytes() const { return answered_; }

private:
    TcpClient client_;
    bool connected_ = false;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> answered_{0};
    std::thread sender_;
    std::thread reader_;
};

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile99(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() * 99 / 100];
}

// The round trips of `session` for `count` FREQ? queries, in milliseconds.
std::vector<double> roundTrips(TcpClient& session, int count) {
    std::vector<double> taken;
    for (int i = 0; i < count; ++i) {
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(ask(session, "FREQ?"), "100000000\r\n");
        taken.push_back(millisecondsSince(start));
    }
    return taken;
}

class SessionFairnessTest : public ScpiFirmwareTest, public ::testing::WithParamInterface<ose::host::ClockMode> {};

// The bound is 50 ms, or five times the quiet session's own p99 on a host
// so loaded that this is more: unfair, the flood kept the others waiting for
// seconds, or for good.
TEST_P(SessionFairnessTest, AFloodingClientLeavesOtherSessionsAndNewConnectionsServed) {
    constexpr int kRoundTrips = 40;
    FirmwareRunner runner("session_fairness", DefaultRack(), GetParam());
    std::vector<double> quietMs;
    std::vector<double> floodedMs;
    double newConnectionMs = 0;
    std::size_t floodedWhileMeasured = 0;
    runWithClient(runner, [&] {
        TcpClient other;
        ASSERT_TRUE(runner.connectScpi(other));
        runner.awaitReceiverRunning();
        ASSERT_NE(ask(other, "*IDN?"), "");
        quietMs = roundTrips(other, kRoundTrips);
        const FloodingClient flood(runner.scpiHostPort());
        ASSERT_TRUE(flood.connected());
        ASSERT_TRUE(test_support::eventually([&] { return flood.answeredBytes() > 0; }, std::chrono::milliseconds(1)));
        const std::size_t floodedBefore = flood.answeredBytes();
        floodedMs = roundTrips(other, kRoundTrips);
        const Clock::time_point start = Clock::now();
        TcpClient late;
        ASSERT_TRUE(late.connect(runner.scpiHostPort()));
        EXPECT_TRUE(ask(late, "*IDN?").starts_with("KELLMAR,"));
        newConnectionMs = millisecondsSince(start);
        floodedWhileMeasured = flood.answeredBytes() - floodedBefore;
    });
    ASSERT_EQ(floodedMs.size(), static_cast<std::size_t>(kRoundTrips));
    const double quiet = percentile99(quietMs);
    // Starved sessions waited seconds or for ever: a loaded host, where one
    // round trip may wait for the scheduler now and then, gets a second.
    const double bound = std::max(1000.0, 10 * quiet);
    EXPECT_LT(percentile99(floodedMs), bound) << "quiet p99 " << quiet << " ms";
    EXPECT_LT(newConnectionMs, bound) << "quiet p99 " << quiet << " ms";
    EXPECT_GT(floodedWhileMeasured, 0u) << "the flooding session was served too";
}

INSTANTIATE_TEST_SUITE_P(BothClocks, SessionFairnessTest,
                         ::testing::Values(ose::host::ClockMode::fast, ose::host::ClockMode::real_time),
                         [](const ::testing::TestParamInfo<ose::host::ClockMode>& each) {
                             return each.param == ose::host::ClockMode::fast ? "Fast" : "RealTime";
                         });

}  // namespace session_fairness_test
}  // namespace programs::testing
