// The parameter values in the battery-backed RAM file over a restart of the
// firmware: each boot is a whole firmware run in fast virtual time, ended by
// a stop request, with the same host file.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "application/app/receiver_app.h"
#include "input/notice/notice.h"
#include "kernel/core/call_message.h"
#include "kernel/core/queues.h"
#include "kernel/core/translator.h"
#include "kernel/startup/bsw_process.h"
#include "kernel/startup/system_startup.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "paramdb/store/userbase.h"
#include "platform/board/memory/battery_ram.h"
#include "platform/board/front_panel/front_panel_port.h"
#include "platform/board/simulated_board.h"
#include "platform/ose/ose.h"
#include "platform/ose/ose_host.h"
#include "programs/firmware_board.h"
#include "programs/firmware_layers.h"
#include "tests/support/temporary_folder.h"
#include "tests/system/loopback_scpi_port.h"

namespace kernel::testing {
namespace {

constexpr std::uint32_t kDefaultFrequency = 100000000;
constexpr std::uint32_t kChangedFrequency = 433920000;

std::uint32_t frequency() {
    std::uint32_t value = 0;
    paramdb::ValueDescriptor read{0, 1, nullptr, reinterpret_cast<std::uint8_t*>(&value), sizeof value, 0};
    paramdb::userbase_getValue(PAR_FREQUENCY, argumentOf(&read));
    return value;
}

Result changeFrequency(std::uint32_t value) {
    std::array<std::uint8_t, 1> attribute{0};
    paramdb::ValueDescriptor change{0, 1, attribute.data(), reinterpret_cast<std::uint8_t*>(&value), sizeof value,
                                    paramdb::ChangeFlag::store | paramdb::ChangeFlag::save};
    return paramdb::userbase_changeValue(PAR_FREQUENCY, argumentOf(&change));
}

std::int16_t traceEnable() {
    std::int16_t value = 0;
    paramdb::ValueDescriptor read{0, 1, nullptr, reinterpret_cast<std::uint8_t*>(&value), sizeof value, 0};
    paramdb::userbase_getValue(PAR_IFPAN_TRACE_127_ENABLE, argumentOf(&read));
    return value;
}

// Once the receiver runs (a stop before would end the start at once).
void enableTraceOnceRunning() {
    for (int wait = 0; wait < 300 && application::TheReceiverApplication().appTimer() == receiver::kNoTimer; ++wait) {
        ose::delay(100);
    }
    std::int16_t on = 1;
    std::array<std::uint8_t, 1> attribute{0};
    paramdb::ValueDescriptor change{0, 1, attribute.data(), reinterpret_cast<std::uint8_t*>(&on), sizeof on,
                                    paramdb::ChangeFlag::store};
    EXPECT_EQ(paramdb::userbase_changeValue(PAR_IFPAN_TRACE_127_ENABLE, argumentOf(&change)), kDone);
}

// Posts an entry into queue 13, whose association has no handler: the
// dispatcher loop fails as it would on any handler failure.
void failTheLoop() {
    static MemoryBlock entryBlock = staticBlock(0xFF, kWholeModule);
    QueueEntry entry = dataAddressOf(entryBlock);
    queue_post(13, argumentOf(&entry));
}

// Nine system errors that nobody answers: the first is on show and the
// notices' ring holds the next seven, so the ninth finds it full.
void floodSystemErrors() {
    for (Result code = 1001; code <= 1009; ++code) {
        SystemErrorRecord record{748, code};
        input::notice_showSystemError(kSpecialInstance, argumentOf(&record));
    }
}

class FirmwareNvramTest : public ::testing::Test {
protected:
    enum class Ending { stopRequest, failedLoop, systemErrorFlood };

    struct Boot {
        board::BatteryRam::FileState fileState;
        ose::host::RunOutcome outcome;
        int exitCode;
        std::uint32_t frequencyAtStart;
        Result changed;
        std::string printed;
        std::int16_t traceBeforeStop;
        std::int16_t traceAfterRun;  // as the run left it
    };

    // Boots the firmware on the file, reads PAR_FREQUENCY once the start-up
    // is over, changes it to `change` (0: leaves it), runs `beforeEnd` and
    // ends the run after 2 s with a stop request or a failure of the
    // dispatcher loop.
    Boot boot(std::uint32_t change, Ending ending = Ending::stopRequest,
              const std::function<void()>& beforeEnd = {}) {
        Boot seen{};
        board::BatteryRam nvram(path);
        const programs::testing::LoopbackScpiPort scpiPort;
        seen.fileState = nvram.file_state();
        ose::host::Kernel kernel({.clock = ose::host::ClockMode::fast});
        ose::host::set_error_handler([](const ose::host::ErrorReport&) { return true; });
        programs::FirmwareBoard rack(programs::DefaultRack());
        board::FrontPanelPort port(rack.board().smcUart());
            const FirmwareLayers layers = programs::firmwareLayers();
        bswprocess_setAbortRoutine([] {});
        const ose::PROCESS starter = ose::create_process(
            ose::ProcessType::prioritized, "example",
            [&] { startProcessBody(nvram, rack.board().bus(), layers); }, 8192, 1);
        ose::start(starter);
        const ose::PROCESS user = ose::create_process(
            ose::ProcessType::prioritized, "user",
            [&] {
                ose::delay(1000);
                seen.frequencyAtStart = frequency();
                if (change != 0) seen.changed = changeFrequency(change);
                ose::delay(1000);
                if (beforeEnd) beforeEnd();
                seen.traceBeforeStop = traceEnable();
                if (ending == Ending::failedLoop) {
                    failTheLoop();
                } else if (ending == Ending::systemErrorFlood) {
                    floodSystemErrors();
                } else {
                    requestShutdown();
                }
                ose::stop(ose::current_process());
            },
            8192, kBswProcessPriority);
        ose::start(user);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const ose::host::RunResult result = kernel.run();
        seen.outcome = result.outcome;
        seen.exitCode = result.exit_code;
        seen.traceAfterRun = traceEnable();
        seen.printed = ::testing::internal::GetCapturedStdout();
        ::testing::internal::GetCapturedStderr();
        return seen;
    }

    static void overwrite(const std::filesystem::path& file, std::uint8_t value) {
        std::ofstream(file, std::ios::binary | std::ios::in) << std::string(board::BatteryRam::size, char(value));
    }

    test_support::TemporaryFolder folder{"firmware_nvram"};
    const std::filesystem::path path = folder / "firmware.nvram";
};

TEST_F(FirmwareNvramTest, AChangedValueIsReadBackAfterARestart) {
    const Boot first = boot(kChangedFrequency);
    EXPECT_EQ(first.fileState, board::BatteryRam::FileState::created);
    EXPECT_EQ(first.outcome, ose::host::RunOutcome::exit_requested);
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_EQ(first.frequencyAtStart, kDefaultFrequency);
    EXPECT_EQ(first.changed, kDone);

    const Boot second = boot(0);
    EXPECT_EQ(second.fileState, board::BatteryRam::FileState::kept);
    EXPECT_EQ(second.outcome, ose::host::RunOutcome::exit_requested);
    EXPECT_EQ(second.frequencyAtStart, kChangedFrequency);
    EXPECT_EQ(second.printed.find("12481"), std::string::npos) << second.printed;
}

// The user interface's part of the stop switches off the IF panorama's
// trace (among the flags that must not come back on) before the loop ends.
TEST_F(FirmwareNvramTest, AnOrderlyStopRunsTheUserInterfacesShutdownSteps) {
    const Boot run = boot(0, Ending::stopRequest, enableTraceOnceRunning);
    EXPECT_EQ(run.outcome, ose::host::RunOutcome::exit_requested);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.traceBeforeStop, 1);
    EXPECT_EQ(run.traceAfterRun, 0);
    EXPECT_NE(run.printed.find("shutdown list done"), std::string::npos) << run.printed;
}

TEST_F(FirmwareNvramTest, ADamagedFileIsRebuiltFromDefaults) {
    boot(kChangedFrequency);
    overwrite(path, 0x5A);

    const Boot rebuilt = boot(0);
    EXPECT_EQ(rebuilt.fileState, board::BatteryRam::FileState::kept);
    EXPECT_EQ(rebuilt.outcome, ose::host::RunOutcome::exit_requested);
    EXPECT_EQ(rebuilt.frequencyAtStart, kDefaultFrequency);
    EXPECT_NE(rebuilt.printed.find("error 12481 NONVOLAT Nonvolatile - TestDriver"), std::string::npos)
        << rebuilt.printed;

    const Boot after = boot(0);
    EXPECT_EQ(after.frequencyAtStart, kDefaultFrequency);
    EXPECT_EQ(after.printed.find("12481"), std::string::npos) << after.printed;
}

// Only an orderly stop takes the memory through the power-fail path. A run
// whose loop failed leaves it as a crash does: the next start finds no
// power-fail mark, distrusts both areas and rebuilds them from defaults.
TEST_F(FirmwareNvramTest, AFailedDispatcherLoopLeavesTheMemoryForTheNextStartToCheck) {
    const Boot failed = boot(kChangedFrequency, Ending::failedLoop);
    EXPECT_EQ(failed.changed, kDone);
    EXPECT_EQ(failed.outcome, ose::host::RunOutcome::exit_requested);
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_NE(failed.printed.find("firmware: dispatcher loop failed with 1269\n"), std::string::npos)
        << failed.printed;

    const Boot next = boot(0);
    EXPECT_EQ(next.frequencyAtStart, kDefaultFrequency);
    EXPECT_NE(next.printed.find("error 12481 NONVOLAT Nonvolatile - TestDriver"), std::string::npos) << next.printed;
}

// The loop that the notices end for a full ring of system errors is no
// orderly stop: the run says why and ends as a failed loop does.
TEST_F(FirmwareNvramTest, TooManySystemErrorsEndTheRunSayingWhyWithExitStatusOne) {
    const Boot flooded = boot(kChangedFrequency, Ending::systemErrorFlood);
    EXPECT_EQ(flooded.outcome, ose::host::RunOutcome::exit_requested);
    EXPECT_EQ(flooded.exitCode, 1);
    EXPECT_NE(flooded.printed.find("firmware: dispatcher loop ended: too many system errors (4712)\n"),
              std::string::npos)
        << flooded.printed;

    const Boot next = boot(0);
    EXPECT_NE(next.printed.find("error 12481 NONVOLAT Nonvolatile - TestDriver"), std::string::npos) << next.printed;
}

}  // namespace
}  // namespace kernel::testing
