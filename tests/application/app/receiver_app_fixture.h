#pragma once
// The receiver application as the firmware runs it: the whole firmware
// booted on the simulated board in fast virtual time, with the test's
// work run in the receiver's process once the application's start-up has
// ended, where the application, the receiver object and the hardware
// drivers run.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "application/app/receiver_app.h"
#include "receiver/device/device.h"
#include "receiver/listener/receiver_listener.h"
#include "tests/system/firmware_runner.h"
#include "tests/system/in_receiver_loop.h"

namespace application::testing {

// A listener that asks for a change and hears the status records reported
// back to it.
class Requester final : public receiver::EmptyListener {
public:
    void ReportStatus(receiver::StatusRecord status, CReceiverListener*, CReceiverListener*) override {
        reports.push_back(status);
    }
    std::vector<receiver::StatusRecord> reports;
};

class ReceiverAppTest : public ::testing::Test {
protected:
    ReceiverAppTest() : firmware(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}

    // Boots the firmware and runs `body` in the receiver's process.
    void inApplication(const std::function<void(CReceiverApp&, receiver::CDevice&)>& body) {
        ::testing::internal::CaptureStdout();
        const ose::host::RunResult result = firmware.run([&] {
            firmware.awaitReceiverRunning();
            firmware.inFirmware([&] {
                programs::testing::InReceiverLoop::run(
                    [&] { body(TheReceiverApplication(), receiver::TheDevice()); });
            });
        });
        const std::string printed = ::testing::internal::GetCapturedStdout();
        if (HasFailure()) std::fputs(printed.c_str(), stdout);
        EXPECT_EQ(result.outcome, ose::host::RunOutcome::exit_requested) << result.report;
    }

    programs::testing::FirmwareRunner firmware;
};

}  // namespace application::testing
