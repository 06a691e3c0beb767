// The parameter values in the battery-backed RAM file over a restart of the
// firmware: each boot is a whole firmware run in fast virtual time, ended by
// a stop request, with the same host file.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "kernel/startup/bsw_process.h"
#include "kernel/startup/system_startup.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "paramdb/store/userbase.h"
#include "platform/board/battery_ram.h"
#include "platform/board/front_panel_port.h"
#include "platform/board/simulated_board.h"
#include "platform/ose/ose.h"
#include "platform/ose/ose_host.h"
#include "programs/firmware_board.h"
#include "programs/firmware_layers.h"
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

class FirmwareNvramTest : public ::testing::Test {
protected:
    FirmwareNvramTest() { std::filesystem::remove(path); }
    ~FirmwareNvramTest() override { std::filesystem::remove(path); }

    struct Boot {
        board::BatteryRam::FileState fileState;
        ose::host::RunOutcome outcome;
        std::uint32_t frequencyAtStart;
        Result changed;
    };

    // Boots the firmware on the file, reads PAR_FREQUENCY once the start-up
    // is over, changes it to `change` (0: leaves it) and stops after 2 s.
    Boot boot(std::uint32_t change) {
        Boot seen{};
        board::BatteryRam nvram(path);
        const programs::testing::LoopbackScpiPort scpiPort;
        seen.fileState = nvram.file_state();
        ose::host::Kernel kernel({.clock = ose::host::ClockMode::fast});
        ose::host::set_error_handler([](const ose::host::ErrorReport&) { return true; });
        programs::FirmwareBoard rack(programs::DefaultRack());
        board::FrontPanelPort port;
            const FirmwareLayers layers = programs::firmwareLayers();
        bswprocess_setAbortRoutine([] {});
        const ose::PROCESS starter = ose::create_process(
            ose::ProcessType::prioritized, "example", [&] { startProcessBody(port.uart, nvram, rack.board().bus(), layers); }, 8192, 1);
        ose::start(starter);
        const ose::PROCESS user = ose::create_process(
            ose::ProcessType::prioritized, "user",
            [&] {
                ose::delay(1000);
                seen.frequencyAtStart = frequency();
                if (change != 0) seen.changed = changeFrequency(change);
                ose::stop(ose::current_process());
            },
            8192, kBswProcessPriority);
        ose::start(user);
        ose::host::add_timer(2'000'000, [] { requestShutdown(); });
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        seen.outcome = kernel.run().outcome;
        ::testing::internal::GetCapturedStdout();
        ::testing::internal::GetCapturedStderr();
        return seen;
    }

    // One file per test: ctest runs the tests side by side.
    const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) /
                                       (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                                        ".nvram");
};

TEST_F(FirmwareNvramTest, AChangedValueIsReadBackAfterARestart) {
    const Boot first = boot(kChangedFrequency);
    EXPECT_EQ(first.fileState, board::BatteryRam::FileState::created);
    EXPECT_EQ(first.outcome, ose::host::RunOutcome::exit_requested);
    EXPECT_EQ(first.frequencyAtStart, kDefaultFrequency);
    EXPECT_EQ(first.changed, kDone);

    const Boot second = boot(0);
    EXPECT_EQ(second.fileState, board::BatteryRam::FileState::kept);
    EXPECT_EQ(second.outcome, ose::host::RunOutcome::exit_requested);
    EXPECT_EQ(second.frequencyAtStart, kChangedFrequency);
}

TEST_F(FirmwareNvramTest, ADamagedFileIsRebuiltFromDefaults) {
    boot(kChangedFrequency);
    std::filesystem::resize_file(path, 100);

    const Boot rebuilt = boot(0);
    EXPECT_EQ(rebuilt.fileState, board::BatteryRam::FileState::replaced);
    EXPECT_EQ(rebuilt.outcome, ose::host::RunOutcome::exit_requested);
    EXPECT_EQ(rebuilt.frequencyAtStart, kDefaultFrequency);

    const Boot after = boot(0);
    EXPECT_EQ(after.fileState, board::BatteryRam::FileState::kept);
    EXPECT_EQ(after.frequencyAtStart, kDefaultFrequency);
}

}  // namespace
}  // namespace kernel::testing
