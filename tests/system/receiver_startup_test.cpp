// The whole receiver side brought up by the firmware in fast virtual time:
// the start process, the module probe and every module started in its
// order, tuning through the receiver object down to the byte bus and the
// signal scene, the power-fail marker over a restart and the out-of-memory
// screen.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "application/app/receiver_app.h"
#include "links/network/host_ip_stack.h"
#include "modules/base/module_registry.h"
#include "modules/dsp/if_section.h"
#include "kernel/startup/bsw_process.h"
#include "kernel/startup/system_startup.h"
#include "modules/board/board_startup.h"
#include "modules/controller/rx_hardware.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "paramdb/store/userbase.h"
#include "platform/board/memory/battery_ram.h"
#include "platform/board/front_panel/front_panel_port.h"
#include "platform/ose/ose_host.h"
#include "programs/firmware_board.h"
#include "programs/firmware_layers.h"
#include "receiver/listener/listener_table.h"
#include "receiver/request/param_request.h"
#include "receiver/startup/application_start.h"
#include "receiver/startup/receiver_start.h"
#include "tests/support/temporary_folder.h"
#include "tests/system/in_receiver_loop.h"
#include "tests/system/loopback_scpi_port.h"

namespace kernel::testing {
namespace receiver_startup_test {

constexpr std::int16_t kModuleOk = 1;
constexpr std::int16_t kModuleWithoutIdentification = 0;

board::RackDescription rackNamed(const char* name) {
    return board::readRackFile(std::string(RECEIVER_SOURCE_DIR) + "/data/racks/" + name);
}

using InLoop = programs::testing::InReceiverLoop;

// Sets the receive frequency and demodulation through one request record.
void applyThroughTheReceiverObject(std::uint32_t frequency, std::int16_t demodulation) {
    auto* request = receiver::NewMessage<receiver::CParamRequest>();
    receiver::CDevice& device = receiver::TheDevice();
    request->Begin(&device);
    request->SetFrequency(frequency);
    request->SetDemodulation(demodulation);
    device.ApplyRequest(request);
    receiver::DeleteMessage(request);
}

std::string storedText(std::int16_t parameter, std::size_t bytes) {
    std::vector<std::uint8_t> text(bytes + 1, 0);
    paramdb::ValueDescriptor read{0, 1, nullptr, text.data(), static_cast<std::uint16_t>(bytes), 0};
    paramdb::userbase_getValue(parameter, argumentOf(&read));
    return reinterpret_cast<const char*>(text.data());
}

class ReceiverStartupTest : public ::testing::Test {
protected:
    ReceiverStartupTest() { bswprocess_setAbortRoutine([] {}); }

    std::filesystem::path nvramPath() const { return folder / "firmware.nvram"; }

    // Boots the firmware on `rack`, runs `during` in a process of its own
    // once the receiver runs (after 3 s, or `duringFrom` ms), and stops
    // after `stopAt`.
    void boot(const board::RackDescription& rack, std::function<void()> during = {}, bool trace = false,
              std::uint64_t stopAt = 6'000'000, ose::OSTIME duringFrom = 3000) {
        ose::host::Kernel kernel({.clock = ose::host::ClockMode::fast});
        ose::host::set_error_handler([](const ose::host::ErrorReport&) { return true; });
        programs::FirmwareBoard board(rack);
        if (trace) board.TraceByteBus();
        board::BatteryRam nvram(nvramPath());
        board::FrontPanelPort port(board.board().smcUart());
        const FirmwareLayers layers = programs::firmwareLayers();
        signalPath = &board.board().signalPath();
        programs::StartStaticProcesses([&] { startProcessBody(nvram, board.board().bus(), layers); });
        if (during) {
            const ose::PROCESS tester = ose::create_process(ose::ProcessType::prioritized, "tester", [&] {
                ose::delay(duringFrom);
                during();
            }, 8192, 5);
            ose::start(tester);
        }
        ose::host::add_timer(stopAt, [] { requestShutdown(); });
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        result = kernel.run();
        printed = ::testing::internal::GetCapturedStdout();
        shown = ::testing::internal::GetCapturedStderr();
        signalPath = nullptr;
    }

    // What the firmware has told its operator so far, while it runs: its
    // standard output is captured to a file.
    static std::string printedSoFar() {
        std::fflush(stdout);
        std::string text;
        std::array<char, 4096> block{};
        for (ssize_t got = 0; (got = ::pread(STDOUT_FILENO, block.data(), block.size(),
                                             static_cast<off_t>(text.size()))) > 0;) {
            text.append(block.data(), static_cast<std::size_t>(got));
        }
        return text;
    }

    std::vector<std::string> linesStartingWith(const std::string& start) const {
        std::vector<std::string> lines;
        std::size_t at = 0;
        while ((at = printed.find(start, at)) != std::string::npos) {
            const std::size_t end = printed.find('\n', at);
            lines.push_back(printed.substr(at, end - at));
            at = end;
        }
        return lines;
    }

    test_support::TemporaryFolder folder{"receiver_startup_test"};
    const programs::testing::LoopbackScpiPort scpiPort;
    board::SignalPath* signalPath = nullptr;
    ose::host::RunResult result{};
    std::string printed;
    std::string shown;
};

TEST_F(ReceiverStartupTest, TheDefaultRackStartsEveryModuleInItsOrderAndRuns) {
    std::array<std::int16_t, 20> statuses{};
    boot(programs::DefaultRack(), [&] {
        for (std::size_t type = 0; type < statuses.size(); ++type) {
            statuses[type] = static_cast<std::int16_t>(
                receiver::TheDevice().GetModuleStatus(static_cast<std::int16_t>(type), nullptr));
        }
    });
    EXPECT_EQ(result.outcome, ose::host::RunOutcome::exit_requested);
    EXPECT_EQ(linesStartingWith("firmware: module LED BOARD started").size(), 1u);
    const std::vector<std::string> expected{
        "firmware: module REMOTE LAN started",
        "firmware: module LED BOARD started",    "firmware: module DC CONVERTER started",
        "firmware: module FRONTEND2 started",    "firmware: module FRONTEND 1 started",
        "firmware: module PRESELECTOR started",  "firmware: module IF PANORAMA started",
        "firmware: module IF PANORAMA started",  "firmware: module IF SECTION started",
        "firmware: module IF SECTION started",   "firmware: module EXPANSION RAM started",
        "firmware: module PROCESSOR started",    "firmware: module REMOTE RS232 started"};
    std::vector<std::string> started;
    for (const std::string& line : linesStartingWith("firmware: module ")) {
        if (line.ends_with(" started")) started.push_back(line);
    }
    EXPECT_EQ(started, expected);
    EXPECT_NE(printed.find("firmware: receiver running at 100000000 Hz"), std::string::npos) << printed;
    for (const std::uint32_t type : {0x02u, 0x04u, 0x05u, 0x06u, 0x08u, 0x09u, 0x0Au, 0x0Bu, 0x0Cu, 0x0Fu, 0x12u}) {
        EXPECT_EQ(statuses[type], kModuleOk) << type;
    }
    EXPECT_EQ(shown, "");
}

// The firmware says that the receiver runs once its whole start is over,
// the start-up test included: from that line on the receiver's loop serves
// a request (a remote query, say) at once, where it used to stay busy for
// the test's second.
TEST_F(ReceiverStartupTest, TheRunningLineComesWhenTheLoopServesRequests) {
    std::uint64_t heldFor = 0;
    boot(
        programs::DefaultRack(),
        [&] {
            while (printedSoFar().find("firmware: receiver running at") == std::string::npos) ose::delay(1);
            const std::uint64_t told = ose::host::now_us();
            InLoop::run([] {});
            heldFor = ose::host::now_us() - told;
        },
        false, 8'000'000, 0);
    ASSERT_NE(printed.find("firmware: receiver running at"), std::string::npos) << printed;
    EXPECT_LT(heldFor, 100'000u) << "virtual microseconds from the line to the loop's first service";
}

// Without the optional modules the receiver still runs; a required module
// that is missing is made without identification and started all the same.
TEST_F(ReceiverStartupTest, RacksWithoutOptionalOrRequiredModulesStillRun) {
    struct Case {
        const char* rack;
        std::vector<const char*> absent;
        std::int16_t frontend2Status;
    };
    const std::vector<Case> cases{
        {"without-options.rack", {"PRESELECTOR", "IF PANORAMA"}, kModuleOk},
        {"missing-frontend2.rack", {}, kModuleWithoutIdentification},
    };
    for (const Case& c : cases) {
        std::int16_t frontend2Status = -1;
        std::int32_t panoramaCorrection = -1;
        boot(rackNamed(c.rack), [&] {
            frontend2Status = static_cast<std::int16_t>(receiver::TheDevice().GetModuleStatus(0x09, nullptr));
            InLoop::run([&] {
                modules::CRxHardware& rx = *application::TheReceiverApplication().hardware();
                rx.Tune(433'920'000, 0);
                panoramaCorrection = rx.GetPanoramaLevelCorrection();
            });
        });
        EXPECT_EQ(result.outcome, ose::host::RunOutcome::exit_requested) << c.rack;
        EXPECT_NE(printed.find("firmware: receiver running at"), std::string::npos) << c.rack;
        for (const char* module : c.absent) {
            EXPECT_EQ(printed.find(std::string("module ") + module + " started"), std::string::npos) << c.rack;
        }
        EXPECT_EQ(frontend2Status, c.frontend2Status) << c.rack;
        if (!c.absent.empty()) {
            EXPECT_EQ(panoramaCorrection, 0) << "no panorama: no correction to give";
        }
    }
}

// FRONTEND 1's synthesizer (0xC0) and the preselector's filter path (0xD1)
// are written for each new frequency set through the receiver object, and
// the signal scene follows the tuning.
TEST_F(ReceiverStartupTest, TuningAcrossBandEdgesReachesTheBusAndTheScene) {
    struct Step {
        std::uint32_t frequency;
        std::uint64_t tuned;
        std::string trace;
    };
    std::vector<Step> steps{{19'999'000, 0, {}}, {20'001'000, 0, {}}, {1'499'000'000, 0, {}},
                            {1'501'000'000, 0, {}}, {2'999'000'000, 0, {}}};
    boot(
        programs::DefaultRack(),
        [&] {
            for (Step& step : steps) {
                applyThroughTheReceiverObject(step.frequency, 1);
                step.tuned = signalPath->tunedFrequency();
            }
        },
        true);
    std::vector<std::uint8_t> paths;
    for (const Step& step : steps) EXPECT_EQ(step.tuned, step.frequency);
    std::size_t at = 0;
    while ((at = shown.find("byte bus 0xD1 <- ", at)) != std::string::npos) {
        at += 17;
        paths.push_back(static_cast<std::uint8_t>(std::stoul(shown.substr(at, 2), nullptr, 16)));
    }
    ASSERT_GE(paths.size(), 4u) << "the filter path changes at each band edge";
    EXPECT_NE(shown.find("byte bus 0xC0 <- "), std::string::npos);
}

// The simulated signal path carries the scene's levels to the IF signal
// processor through the modules' gains, which the level's correction takes
// off again: a measured level is the scene's at the tuned frequency.
TEST_F(ReceiverStartupTest, ALevelMeasuredOnACarrierIsTheScenesAndStandsAboveTheNoiseBesideIt) {
    struct Reading {
        std::uint32_t frequency;
        std::int32_t level;
        std::int32_t correction;
    };
    std::vector<Reading> readings{{145'500'000, 0, 0}, {146'500'000, 0, 0}, {100'000'000, 0, 0}};
    boot(programs::DefaultRack(), [&] {
        for (Reading& reading : readings) {
            applyThroughTheReceiverObject(reading.frequency, 1);
            InLoop::run([&] {
                modules::CRxHardware& rx = *application::TheReceiverApplication().hardware();
                std::int32_t raw = 0;
                rx.dspIfSection()->MeasureLevel(&raw, nullptr);
                reading.level = rx.GetLevel();
                reading.correction = rx.levelCorrection();
            });
        }
    });
    for (const Reading& reading : readings) {
        ASSERT_NE(reading.level, modules::kNoLevel) << reading.frequency;
        EXPECT_GT(reading.correction, 0) << "the path's gains";
    }
    EXPECT_NEAR(readings[0].level, 320, 40) << "the 32 dBuV carrier";
    EXPECT_NEAR(readings[2].level, 650, 40) << "the 65 dBuV carrier";
    EXPECT_GT(readings[0].level, readings[1].level + 200) << "1 MHz beside the carrier only the noise is left";
}

// The orderly stop marks the non-volatile memory; the next start finds the
// marker before anything else and keeps it in the registry.
TEST_F(ReceiverStartupTest, ThePowerFailMarkerWrittenAtStopIsSeenAtTheNextStart) {
    std::filesystem::remove(nvramPath());
    std::vector<std::uint8_t> flags;
    for (int run = 0; run < 2; ++run) {
        std::uint8_t flag = 9;
        boot(programs::DefaultRack(), [&] { flag = modules::Hardware().registry.nonvolatileMemoryValid; }, false,
             4'000'000);
        EXPECT_EQ(result.outcome, ose::host::RunOutcome::exit_requested);
        flags.push_back(flag);
    }
    EXPECT_EQ(flags, (std::vector<std::uint8_t>{0, 1}));
}

// The fully equipped rack with a serial remote interface in place of the
// LAN one.
board::RackDescription serialRemoteRack() {
    std::ifstream file(std::string(RECEIVER_SOURCE_DIR) + "/data/racks/full.rack");
    std::stringstream text;
    text << file.rdbuf();
    std::string rack = text.str();
    const std::size_t from = rack.find("module \"REMOTE LAN\"");
    const std::size_t to = rack.find("\nend\n", rack.find("\nend\n", from) + 1) + 5;
    rack.replace(from, to - from,
                 "module \"REMOTE RS232\" at 0x0E0 memory 1\n"
                 "  identity order 40410800 variant 0 name \"REMOTE RS232\"\nend\n");
    return board::readRack(rack);
}

// What the application chose at its start, read once the receiver runs.
struct LinkSeen {
    std::string interfaceName;
    std::int32_t linkKind;
    std::vector<std::string> requests;
    bool serverMade;
};

// The remote-control link follows PAR_REMOTE_INTERFACE, the serial mode
// and the fitted remote interface; the IP stack stand-in records what the
// application asked of it (a PPP link without a peer on its line never
// comes up, so no route goes through it). A link the stack refuses leaves the receiver
// running without it.
TEST_F(ReceiverStartupTest, TheLinkFollowsTheRemoteInterfaceTheSerialModeAndTheFittedModule) {
    using Settings = std::function<void(receiver::CDevice&)>;
    struct Case {
        const char* name;
        bool serialRack;
        Settings settings;
        const char* interfaceName;
        std::int32_t linkKind;
        std::vector<std::string> requests;
    };
    const std::vector<Case> cases{
        {"LAN module", false, nullptr, "le0", 4,
         {"add ethernet le0 on SCCETH 1 192.168.0.2 mask 255.255.255.0", "start le0", "route via 192.168.0.1"}},
        {"serial module, standard mode", true, nullptr, "", 1, {}},
        {"serial module, standard mode, RS 422/485", true, [](receiver::CDevice& d) { d.SetRemoteInterface(2, nullptr); },
         "", 2, {}},
        {"serial module, PPP", true, [](receiver::CDevice& d) { d.SetSerialMode(1, nullptr); }, "PPP0", 1,
         {"add ppp PPP0 on SCCUART 1 192.168.100.1 peer 192.168.100.2 at 19200", "start PPP0"}},
        {"PPP on the second serial module", false, [](receiver::CDevice& d) { d.SetRemoteInterface(3, nullptr); },
         "PPP0", 1,
         {"add ppp PPP0 on SCCUART 2 192.168.100.1 peer 192.168.100.2 at 19200", "start PPP0"}},
        {"refused LAN address", false,
         [](receiver::CDevice& d) {
             for (std::int16_t element = 0; element < 4; ++element) d.SetLanAddress(0, element, nullptr);
         },
         "", 4, {"add ethernet le0 on SCCETH 1 0.0.0.0 mask 255.0.0.0"}},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(nvramPath());
        const board::RackDescription rack = c.serialRack ? serialRemoteRack() : programs::DefaultRack();
        if (c.settings) boot(rack, [&] { InLoop::run([&] { c.settings(receiver::TheDevice()); }); });
        LinkSeen seen{};
        boot(rack, [&] {
            const application::CReceiverApp& app = application::TheReceiverApplication();
            seen = {app.interfaceName(), static_cast<std::int32_t>(receiver::TheDevice().GetEquipmentFlags(2, nullptr)),
                    links::TheIpStack().Requests(), app.lanServer() != nullptr};
        });
        EXPECT_EQ(result.outcome, ose::host::RunOutcome::exit_requested) << c.name;
        EXPECT_NE(printed.find("firmware: receiver running at"), std::string::npos) << c.name;
        EXPECT_EQ(seen.interfaceName, c.interfaceName) << c.name;
        EXPECT_EQ(seen.linkKind, c.linkKind) << c.name;
        EXPECT_EQ(seen.requests, c.requests) << c.name;
        EXPECT_TRUE(seen.serverMade) << c.name << ": the server is made with or without a link";
    }
    EXPECT_NE(shown.find("refused interface le0 with address 0.0.0.0"), std::string::npos) << shown;
}

// The start message comes once from the user interface; another one finds
// the receiver started and changes nothing.
TEST_F(ReceiverStartupTest, ASecondStartMessageIsIgnored) {
    boot(programs::DefaultRack(), [&] {
        EXPECT_TRUE(receiver::SendAppStart());
        ose::delay(1000);
    });
    EXPECT_EQ(linesStartingWith("firmware: receiver application started").size(), 1u);
    EXPECT_EQ(linesStartingWith("firmware: 13 modules found").size(), 1u);
    EXPECT_EQ(linesStartingWith("firmware: receiver running at").size(), 1u);
}

// A listener in a session slot that counts the status reports.
class StatusCounter final : public receiver::EmptyListener {
public:
    void ReportStatus(receiver::StatusRecord status, receiver::CReceiverListener*,
                      receiver::CReceiverListener*) override {
        reports.push_back(status);
    }
    std::vector<receiver::StatusRecord> reports;
};

// The DC CONVERTER's +12 V supply stands below its limits: the tick marks
// the module failed and reports it once, however often the supply is
// checked again; widened limits clear the fault without a report, and the
// old limits raise it once more.
TEST_F(ReceiverStartupTest, TheTickRaisesAndClearsAModuleFaultOnce) {
    constexpr std::int16_t kDcConverter = 0x0C;
    StatusCounter counter;
    std::vector<std::int32_t> statuses;
    std::vector<std::size_t> reportCounts;
    boot(rackNamed("failing-supply.rack"), [&] {
        modules::CTestPoint* supply = nullptr;
        modules::TestLimit kept{};
        // The supervision checks one test point a tick: the supply's may
        // not have had its turn yet after the start-up's built-in test.
        for (bool checked = false; !checked; ose::delay(100)) {
            InLoop::run([&] {
                supply = modules::Hardware().registry.FindByType(kDcConverter)->TestPointOnChannel(1);
                checked = supply->selectedEntry >= 0;
            });
        }
        InLoop::run([&] {
            supply = modules::Hardware().registry.FindByType(kDcConverter)->TestPointOnChannel(1);
        });
        // The supervision selects the test point's limits at its first
        // check, which a run after others in the process may not have
        // reached yet.
        bool selected = false;
        for (int tick = 0; tick < 100 && !selected; ++tick) {
            InLoop::run([&] { selected = supply->selectedEntry >= 0; });
            if (!selected) ose::delay(30);
        }
        ASSERT_TRUE(selected);
        InLoop::run([&] {
            receiver::ListenerTable& table = receiver::GetListenerTable();
            table.slots[2] = &counter;
            table.used = std::max(table.used, 3);
            kept = supply->limits[supply->selectedEntry];
        });
        auto observe = [&] {
            InLoop::run([&] {
                statuses.push_back(receiver::TheDevice().GetModuleStatus(kDcConverter, nullptr));
                reportCounts.push_back(counter.reports.size());
            });
        };
        observe();
        ose::delay(4000);
        observe();
        InLoop::run([&] { supply->limits[supply->selectedEntry].setLimits(-30000, 30000); });
        ose::delay(4000);
        observe();
        InLoop::run([&] { supply->limits[supply->selectedEntry] = kept; });
        ose::delay(4000);
        observe();
        InLoop::run([&] { receiver::GetListenerTable().slots[2] = nullptr; });
    }, false, 20'000'000);
    EXPECT_EQ(statuses, (std::vector<std::int32_t>{2, 2, 1, 2}));
    EXPECT_EQ(reportCounts, (std::vector<std::size_t>{0, 0, 0, 1}));
}

// An orderly stop ends the run as a failing supply does: the board's
// power-fail interrupt runs the power-fail process, the application serves
// its notice, and only then does the shutdown list run; the memory marked
// on the way is trusted at the next start.
TEST_F(ReceiverStartupTest, AStopRunsThePowerFailProcessBeforeTheShutdownList) {
    std::filesystem::remove(nvramPath());
    bool stillRunning = false;
    boot(programs::DefaultRack(), [&] { ose::host::add_timer(9'000'000, [&] { stillRunning = true; }); }, false,
         4'000'000);
    EXPECT_EQ(result.outcome, ose::host::RunOutcome::exit_requested);
    EXPECT_FALSE(stillRunning) << "the stop waits only until the power-fail notice is served";
    const std::size_t powerFail = printed.find("firmware: power fail\n");
    ASSERT_NE(powerFail, std::string::npos) << printed;
    EXPECT_LT(powerFail, printed.find("firmware: shutdown list done\n")) << printed;
    EXPECT_EQ(linesStartingWith("firmware: power fail").size(), 1u);
    std::uint8_t trusted = 9;
    boot(programs::DefaultRack(), [&] { trusted = modules::Hardware().registry.nonvolatileMemoryValid; }, false,
         4'000'000);
    EXPECT_EQ(trusted, 1);
    EXPECT_EQ(printed.find("firmware: error 12481"), std::string::npos) << printed;
}

// The board's power-fail input runs the power-fail process: the
// non-volatile memory is marked as left in order and the application hears
// of it.
TEST_F(ReceiverStartupTest, ThePowerFailInterruptMarksTheMemoryAndTellsTheApplication) {
    std::vector<std::uint8_t> marker;
    boot(programs::DefaultRack(), [&] {
        marker.push_back(receiver::IsNonvolatileMarkerValid());
        ose::host::raise_vector(receiver::kPowerFailVector);
        ose::delay(100);
        marker.push_back(receiver::IsNonvolatileMarkerValid());
    });
    EXPECT_EQ(marker, (std::vector<std::uint8_t>{0, 1}));
    EXPECT_NE(printed.find("firmware: power fail\n"), std::string::npos);
}

// The kernel's error hook wakes the out-of-memory process when a signal
// pool runs dry; the front panel's remote screen then carries its text,
// and a second wake-up uses the same request record.
TEST_F(ReceiverStartupTest, AnExhaustedSignalPoolShowsTheOutOfMemoryText) {
    std::string label;
    boot(programs::DefaultRack(), [&] {
        EXPECT_EQ(modules::KernelErrorHook(0, 0x20, ose::get_bid(ose::current_process())), 1u);
        ose::delay(500);
        label = storedText(PAR_DISPLAY_DISABLE_LABEL, 25);
        ose::PROCESS emergency = ose::no_process;
        ASSERT_TRUE(ose::hunt(modules::kEmergencyProcessName, 0, &emergency, nullptr));
        ose::signal_fsem(emergency);
        ose::delay(500);
    });
    EXPECT_EQ(result.outcome, ose::host::RunOutcome::exit_requested);
    EXPECT_EQ(label, receiver::kOutOfMemoryText);
}

}  // namespace receiver_startup_test
}  // namespace kernel::testing
