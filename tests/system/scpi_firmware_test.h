#pragma once
// Tests that boot the whole firmware and talk SCPI to it over TCP: the
// firmware runner named after the test, a client run against it, and the
// exchanges every such test makes.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "platform/ose/ose_host.h"
#include "tests/support/patience.h"
#include "tests/system/firmware_runner.h"

namespace programs::testing {

inline constexpr int kAnswerWaitMs = 60000;

// Sends a program message and reads the one response message it brings,
// with its terminator.
inline std::string ask(net::testing::TcpClient& client, const std::string& message) {
    client.send(message + "\n");
    return client.readLine(kAnswerWaitMs);
}

// Asks `query` until it answers `wanted` (test_support::kPatience at
// most); answers the last answer.
inline std::string awaitAnswer(net::testing::TcpClient& client, const std::string& query, const std::string& wanted) {
    std::string answer;
    test_support::eventually([&] {
        answer = ask(client, query);
        return answer == wanted;
    });
    return answer;
}

// Sends a program message without a query and reads the error queue's
// oldest entry.
inline std::string errorOf(net::testing::TcpClient& client, const std::string& message) {
    client.send(message + "\n");
    return ask(client, "SYST:ERR?");
}

class ScpiFirmwareTest : public ::testing::Test {
protected:
    ScpiFirmwareTest() : firmware(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}

    // Runs the client against the booted firmware; the firmware must end
    // as asked, without a fault.
    void runWithClient(const std::function<void()>& client) { runWithClient(firmware, client); }
    void runWithClient(FirmwareRunner& runner, const std::function<void()>& client) {
        ::testing::internal::CaptureStdout();
        const ose::host::RunResult result = runner.run(client);
        const std::string printed = ::testing::internal::GetCapturedStdout();
        // Failures of the client's thread were printed meanwhile.
        if (HasFailure()) std::fputs(printed.c_str(), stdout);
        EXPECT_EQ(result.outcome, ose::host::RunOutcome::exit_requested) << result.report;
    }

    FirmwareRunner firmware;
};

}  // namespace programs::testing
