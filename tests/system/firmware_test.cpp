// The firmware booted in-process as the program boots it: the start process
// with the layers above the kernel and the stored sequences, BswProcess with
// the start-up list, stored sequence 0 up to a running user interface, the
// dispatcher loop on the 10 ms tick, the simulated front-panel controller at
// the far end of its line, and a stop request that ends it through the
// shutdown list. The lists' steps and Character's key calls are recorded on
// their way through.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "input/keys/character.h"
#include "kernel/machines/automaton.h"
#include "kernel/core/agency.h"
#include "kernel/startup/bsw_process.h"
#include "kernel/core/error_store.h"
#include "kernel/drivers/frontpanel_driver.h"
#include "kernel/drivers/nonvolatile_driver.h"
#include "kernel/startup/startup_list.h"
#include "kernel/startup/system_module.h"
#include "kernel/startup/system_startup.h"
#include "platform/board/memory/battery_ram.h"
#include "platform/board/front_panel/front_panel_port.h"
#include "platform/board/simulated_board.h"
#include "paramdb/screen_parameters/parameter.h"
#include "paramdb/store/userbase.h"
#include "programs/firmware_board.h"
#include "programs/firmware_layers.h"
#include "receiver/startup/receiver_start.h"
#include "tests/kernel/error_store_reading.h"
#include "tests/platform/ose/kernel_fixture.h"
#include "tests/support/temporary_folder.h"
#include "tests/system/loopback_scpi_port.h"

namespace kernel::testing {
namespace firmware_test {

struct StepRun {
    std::uint8_t number;
    Result result;
};
std::vector<StepRun> startupRuns;
std::vector<StepRun> shutdownRuns;

template <const auto& List, std::vector<StepRun>& Runs, std::size_t I>
Result recordedStep(Instance instance, Argument argument) {
    const Result result = List[I].method(instance, argument);
    Runs.push_back({List[I].number, result});
    return result;
}

template <const auto& List, std::vector<StepRun>& Runs, std::size_t... I>
constexpr auto recordedList(std::index_sequence<I...>) {
    return std::array<ListStep, sizeof...(I)>{ListStep{List[I].number, List[I].name, recordedStep<List, Runs, I>}...};
}

const auto recordedStartupList = recordedList<StartupList, startupRuns>(std::make_index_sequence<kStartupSteps>{});
const auto recordedShutdownList = recordedList<ShutdownList, shutdownRuns>(std::make_index_sequence<kShutdownSteps>{});

std::vector<std::uint8_t> numbersOf(const std::vector<StepRun>& runs) {
    std::vector<std::uint8_t> numbers;
    for (const StepRun& run : runs) numbers.push_back(run.number);
    return numbers;
}

template <std::size_t N>
std::vector<std::uint8_t> numbersOf(const std::array<ListStep, N>& list) {
    std::vector<std::uint8_t> numbers;
    for (const ListStep& step : list) numbers.push_back(step.number);
    return numbers;
}

bool allDone(const std::vector<StepRun>& runs) {
    for (const StepRun& run : runs) {
        if (run.result != kDone) return false;
    }
    return true;
}

// Character's key calls as they arrive, with the framework time.
struct KeyCall {
    std::uint16_t value;
    std::uint8_t kind;
    std::uint32_t tick;
    Result result;
};
std::vector<KeyCall> keyCalls;

Result recordedReceiveProtocol(Instance instance, Argument argument) {
    const FrontpanelInputCall call = recordAt<const FrontpanelInputCall>(argument);
    TimeStamp now{};
    agency_getTime(kWholeModule, argumentOf(&now));
    const Result result = input::character_receiveProtocol(instance, argument);
    keyCalls.push_back({call.value, call.kind, now.whole, result});
    return result;
}

std::array<Method, 18> recordingCharacterSlots{};
ModuleDescriptor recordingCharacter{};

void registerFirmwareLayers() {
    programs::firmwareLayers().registerModules();
    std::copy_n(input::characterDescriptor.slots, recordingCharacterSlots.size(), recordingCharacterSlots.begin());
    recordingCharacterSlots[17] = recordedReceiveProtocol;
    recordingCharacter = describeModule(kSpecialModuleKind, kAllMethodsLocked, recordingCharacterSlots);
    registerModule(input::kCharacterModule, &recordingCharacter);
}

// The screens' key automata stand in as automaton 0 taking every key, so
// that a key the firmware receives ends there.
constexpr std::array<AutomatonTransition, 1> kTakeEveryKey{{{{kAutomatModule, 12}, 0, 0}}};
constexpr AutomatonDefinition kTakingAutomaton = [] {
    AutomatonDefinition definition{};
    definition.fill({DispatchKind::oneTransition, kTakeEveryKey.data()});
    return definition;
}();
constexpr AutomatonDefinitionTable kTakingAutomata = [] {
    AutomatonDefinitionTable table{};
    table.fill(&kTakingAutomaton);
    return table;
}();

bool aborted = false;
constexpr int kNeverStopped = 99;

class FirmwareTest : public ose::testing::KernelTest, protected ErrorStoreReading {
protected:
    FirmwareTest() {
        startupRuns.clear();
        shutdownRuns.clear();
        keyCalls.clear();
        automat_useDefinitions(kTakingAutomata);
        aborted = false;
        bswprocess_setAbortRoutine([] { aborted = true; });
        system_useLists(recordedStartupList, recordedShutdownList);
    }
    ~FirmwareTest() override { system_useLists(StartupList, ShutdownList); }

    // Boots the firmware, lets `stopAt` microseconds pass and asks it to
    // stop; answers when its run has ended, with what it printed. A run
    // that has not ended a minute after the request ends with kNeverStopped.
    void runFirmware(std::uint64_t stopAt, bool receiverStarts = true) {
        FirmwareLayers layers = programs::firmwareLayers();
        layers.registerModules = registerFirmwareLayers;
        layers.keyAutomata = &kTakingAutomata;
        if (!receiverStarts) layers.isReceiverRunning = nullptr;
        programs::StartStaticProcesses([this, layers] { startProcessBody(nvram, rack.board().bus(), layers); });
        ose::host::add_timer(stopAt, [] { requestShutdown(); });
        ose::host::add_timer(stopAt + 60'000'000, [] { ose::host::request_exit(kNeverStopped); });
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        result = run();
        printed = ::testing::internal::GetCapturedStdout();
        shown = ::testing::internal::GetCapturedStderr();
    }

    // The run ended with exit status 0 after the shutdown list ran once, with
    // every step succeeding, and nothing aborted.
    void expectEndedInOrder() const {
        EXPECT_EQ(result.outcome, ose::host::RunOutcome::exit_requested) << result.report;
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_FALSE(aborted);
        EXPECT_EQ(numbersOf(shutdownRuns), numbersOf(ShutdownList));
        EXPECT_TRUE(allDone(shutdownRuns)) << printed;
    }

    bool printedLine(const std::string& line) const { return printed.find(line + "\n") != std::string::npos; }

    programs::testing::LoopbackScpiPort scpiPort;
    test_support::TemporaryFolder folder{"firmware_test"};
    programs::FirmwareBoard rack{programs::DefaultRack()};
    board::FrontPanelPort port{rack.board().smcUart()};
    board::BatteryRam nvram{folder / "firmware.nvram"};
    ose::host::RunResult result{};
    std::string printed;
    std::string shown;
};

// What the running interface looks like a second after the start.
struct RunningView {
    std::uint32_t storeState;
    std::int16_t parameterState;
    std::vector<std::int16_t> invalidScreenParameters;
};

RunningView viewOfTheRunningInterface() {
    RunningView view{paramdb::userbase_systemState(), paramdb::parameter_moduleState(), {}};
    for (std::int16_t p = 0; p < paramdb::kScreenParameterCount; ++p) {
        if (paramdb::parameter_status(p) != -1) view.invalidScreenParameters.push_back(p);
    }
    return view;
}

TEST_F(FirmwareTest, BootsThroughSequenceZeroToARunningInterfaceTakesKeysAndStopsCleanly) {
    RunningView running{};
    ose::host::add_timer(1'000'000, [this, &running] {
        running = viewOfTheRunningInterface();
        port.controller.pressKey(5);
        port.controller.releaseKey(5);
        port.controller.turnKnob(1, 3);
    });
    runFirmware(3'000'000);

    EXPECT_EQ(result.outcome, ose::host::RunOutcome::exit_requested);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_FALSE(aborted);
    EXPECT_EQ(numbersOf(startupRuns), numbersOf(StartupList));
    EXPECT_EQ(startupRuns.size(), 62u);
    EXPECT_TRUE(allDone(startupRuns));
    EXPECT_EQ(numbersOf(shutdownRuns), numbersOf(ShutdownList));
    EXPECT_EQ(shutdownRuns.size(), 10u);
    EXPECT_TRUE(allDone(shutdownRuns)) << "a shutdown step failed: a block, queue entry or sequence was left over";
    for (std::size_t driver = 0; driver < kDriverListEntries; ++driver) EXPECT_EQ(driverState(driver).state, 0);

    EXPECT_EQ(running.storeState, paramdb::SystemState::running);
    EXPECT_EQ(running.parameterState, paramdb::ParameterState::running);
    EXPECT_TRUE(running.invalidScreenParameters.empty())
        << running.invalidScreenParameters.size() << " screen parameters are not valid, the first "
        << running.invalidScreenParameters.front();
    EXPECT_EQ(std::ranges::count(storedLabels(), "Code - Start"), 0);
    EXPECT_EQ(shown, "") << "no system error is shown";

    ASSERT_EQ(keyCalls.size(), 2u);
    EXPECT_EQ(keyCalls[0].value, 0x50);
    EXPECT_EQ(keyCalls[0].kind, input::kRawPanelCodeEntry);
    EXPECT_EQ(keyCalls[0].result, kDone) << "no key stands at row 5";
    EXPECT_EQ(keyCalls[1].kind, input::kFirstRollEntry);
    EXPECT_EQ(keyCalls[1].result, kDone) << "the knob step reached the automaton that takes every key";
    // The keys come at 1 s; the tick starts with BswProcess, after the
    // board's start-up has kept the start process busy for about 120 ms
    // (bus recovery, the signal processors' and the byte bus's resets).
    for (const KeyCall& call : keyCalls) {
        EXPECT_GE(call.tick, 85u) << "the 10 ms tick does not reach the Agency";
        EXPECT_LT(call.tick, 95u);
    }

    // The serial session's terminal and the ports of the faces are whichever
    // the host hands out.
    const std::string anyTerminal = std::regex_replace(printed, std::regex("/dev/pts/[0-9]+"), "/dev/pts/N");
    EXPECT_EQ(std::regex_replace(anyTerminal, std::regex("127\\.0\\.0\\.1:[0-9]+"), "127.0.0.1:P"),
              "firmware: start-up list done\n"
              "firmware: web file server at http://127.0.0.1:P/\n"
              "firmware: display-picture server at http://127.0.0.1:P/\n"
              "firmware: user interface running\n"
              "firmware: receiver application started\n"
              "firmware: module EXPANSION RAM (type 0x0B) at 0x0C0: identified\n"
              "firmware: module PROCESSOR (type 0x0A) at 0x0D0: identified\n"
              "firmware: module REMOTE LAN (type 0x05) at 0x0E0: identified\n"
              "firmware: module PRESELECTOR (type 0x0F) at 0x140: identified\n"
              "firmware: module FRONTEND 1 (type 0x08) at 0x1C0: identified\n"
              "firmware: module FRONTEND2 (type 0x09) at 0x190: identified\n"
              "firmware: module IF SECTION (type 0x02) at 0x2C0: identified\n"
              "firmware: module IF SECTION (type 0x12) at 0x2D0: identified\n"
              "firmware: module IF PANORAMA (type 0x06) at 0x2E0: identified\n"
              "firmware: module IF PANORAMA (type 0x13) at 0x2F0: identified\n"
              "firmware: module DC CONVERTER (type 0x0C) at 0x3E0: identified\n"
              "firmware: module LED BOARD (type 0x04) at 0x3F0: identified\n"
              "firmware: module REMOTE RS232 (type 0x11) at 0x0E0: without valid identification\n"
              "firmware: 13 modules found\n"
              "firmware: module REMOTE LAN started\n"
              "firmware: stored sequence 0 done\n"
              "firmware: remote-control link le0 at 192.168.0.2, port 5555 of the receiver, on a port the host picks of 127.0.0.1\n"
              "firmware: SCPI at 127.0.0.1:P (this host only; --scpi-bind 0.0.0.0 opens it to the network)\n"
              "firmware: module LED BOARD started\n"
              "firmware: module DC CONVERTER started\n"
              "firmware: module FRONTEND2 started\n"
              "firmware: module FRONTEND 1 started\n"
              "firmware: module PRESELECTOR started\n"
              "firmware: module IF PANORAMA started\n"
              "firmware: module IF PANORAMA started\n"
              "firmware: module IF SECTION started\n"
              "firmware: module IF SECTION started\n"
              "firmware: module EXPANSION RAM started\n"
              "firmware: module PROCESSOR started\n"
              "firmware: module REMOTE RS232 started\n"
              "firmware: serial remote control on /dev/pts/N\n"
              "firmware: receiver running at 100000000 Hz, level 61.2 dBuV\n"
              "firmware: power fail\n"
              "firmware: shutdown list done\n"
              "firmware: error 12481 NONVOLAT Nonvolatile - TestDriver\n"
              "firmware: error 12481 NONVOLAT Nonvolatile - TestDriver\n");
}

// A process other than the receiver's reads a parameter through the
// receiver object, which answers from the store in its own process.
TEST_F(FirmwareTest, TheReceiverObjectRunsInTheReceiversProcessWithItsLimitsAndRefresh) {
    struct Seen {
        bool initialised;
        std::uint32_t frequency;
        std::uint32_t highestFrequency;
        bool refreshRuns;
        bool servedElsewhere;
    } seen{};
    spawn("reader", 5, [&seen] {
        ose::delay(3000);
        receiver::CDevice& device = receiver::TheDevice();
        seen = {device.IsInitialised(), device.GetFrequency(), device.GetMaxFrequency(),
                device.DeviceTimer() != receiver::kNoTimer, device.OwnerProcess() != ose::current_process()};
    });
    runFirmware(4'000'000);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(seen.initialised);
    EXPECT_EQ(seen.frequency, 100'000'000u);
    EXPECT_EQ(seen.highestFrequency, 3'000'000'000u);
    EXPECT_TRUE(seen.refreshRuns);
    EXPECT_TRUE(seen.servedElsewhere);
}

// The modules start after the probe (FRONTEND2 waits half a second for its
// module, and the application 50 ms after each start), and the trace shows
// the analog modules' first writes on the byte bus.
TEST_F(FirmwareTest, TheAnalogModulesStartAndTheirWritesAreTraced) {
    rack.TraceByteBus();
    runFirmware(4'000'000);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(printedLine("firmware: module IF SECTION started"));
    for (const char* line : {"byte bus 0xC2 <- 03 01", "byte bus 0xC0 <- FF 07", "byte bus 0xC1 -> BA 40",
                             "byte bus 0xD1 <- 22", "byte bus 0xD9 <- FC 19", "byte bus 0xCA <- 00"}) {
        EXPECT_NE(shown.find(std::string(line) + "\n"), std::string::npos) << line;
    }
}

// A second stop request once the loop has ended would leave an entry in
// queue 1, which the Dispatcher refuses to remove: the shutdown would fail.
TEST_F(FirmwareTest, AStopRequestDuringTheShutdownChangesNothing) {
    static constexpr std::array<ListStep, 1> secondRequest{{{1, "second stop request", [](Instance, Argument) {
                                                                 requestShutdown();
                                                                 ose::delay(10);
                                                                 return kDone;
                                                             }}}};
    static std::vector<ListStep> shutdown;
    shutdown.assign(secondRequest.begin(), secondRequest.end());
    shutdown.insert(shutdown.end(), recordedShutdownList.begin(), recordedShutdownList.end());
    system_useLists(recordedStartupList, shutdown);

    runFirmware(4'000'000);

    EXPECT_EQ(result.exit_code, 0);
    EXPECT_FALSE(aborted);
    EXPECT_EQ(shutdownRuns.size(), kShutdownSteps);
    EXPECT_TRUE(allDone(shutdownRuns));
}

// A burst of work may take every entry of the Agency for a moment, so that
// the timers armed then are refused. The run watch stands through it: a stop
// requested afterwards still ends the run in order.
TEST_F(FirmwareTest, AStopAfterTheAgencyRanOutOfEntriesForAMomentEndsInOrder) {
    static int taken = 0;
    static const Method idle = [](Instance, Argument) { return kDone; };
    ose::host::add_timer(2'000'000, [] {
        for (AgencyTimerRequest timer{1000, TimerKind::singleCall, idle, kWholeModule, 0};
             agency_setTime(kTimerList, argumentOf(&timer)) == kDone; ++timer.argument) {
            ++taken;
        }
    });
    ose::host::add_timer(2'025'000, [] {
        for (AgencyTimerKey timer{idle, kWholeModule, 0}; timer.argument < taken; ++timer.argument) {
            agency_removeTime(kTimerList, argumentOf(&timer));
        }
    });
    runFirmware(3'000'000);

    EXPECT_GT(taken, 0);
    expectEndedInOrder();
}

// The simulated front-panel controller keeps only a recent history of the
// link: an hour of a running instrument leaves it no larger than after a
// few minutes, while the traffic goes on all the time.
TEST_F(FirmwareTest, AnHourOfRunningKeepsTheControllersRecordingBounded) {
    constexpr std::uint64_t kHourUs = 3'600'000'000;
    std::size_t bytesHeardByHalfTime = 0;
    ose::host::add_timer(kHourUs / 2, [this, &bytesHeardByHalfTime] {
        bytesHeardByHalfTime = port.controller.bytesHeard().size();
        port.controller.pressKey(5);
        port.controller.releaseKey(5);
    });
    runFirmware(kHourUs);

    EXPECT_EQ(result.exit_code, 0);
    EXPECT_GT(bytesHeardByHalfTime, 0u);
    EXPECT_EQ(keyCalls.size(), 1u) << "the link still carries the keys";
    EXPECT_LE(port.controller.acceptedFrames().size(), 2 * board::FrontPanelController::kRecentFrames);
    EXPECT_LE(port.controller.bytesHeard().size(), 2 * board::FrontPanelController::kRecentBytes);
}

// A stop requested at any moment of the start, from before the start
// process runs until the receiver runs, cannot wait for the start, which
// takes seconds: it is the board's power failing there and then. The run ends
// as soon as the start process has brought the board up (a tenth of a
// second), with exit status 0; the shutdown list, which undoes a whole
// start-up list, does not run, nothing aborts, and the memory is marked as
// left in order exactly when this run had taken it over (this one starts
// from an empty memory, which holds no mark of its own).
class StopDuringTheStart : public FirmwareTest, public ::testing::WithParamInterface<std::uint64_t> {};

TEST_P(StopDuringTheStart, EndsAtOnceAsAPowerFailure) {
    runFirmware(GetParam());

    EXPECT_EQ(result.outcome, ose::host::RunOutcome::exit_requested) << result.report;
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_LT(ose::host::now_us(), std::max<std::uint64_t>(GetParam(), 120'000) + 2'000);
    EXPECT_FALSE(aborted);
    EXPECT_TRUE(shutdownRuns.empty());
    EXPECT_TRUE(printedLine("firmware: power fail during the start")) << printed;
    EXPECT_EQ(nvram.read32(kPowerFailMarkerAddress) == kPowerFailMarker, nonvolatile_isTakenOver());
}

// Without a receiver to wait for, the start is over once stored sequence 0
// has ended, and a stop waits for that. A sequence that waits for an answer
// that never comes (the front-panel controller has fallen silent) must not
// hold it up: once it has stood still for half a second after the request
// it is ended where it stands, and the stop goes on in order.
TEST_F(FirmwareTest, AStopEndsASequenceThatWaitsForASilentController) {
    port.controller.setSilent(true);
    runFirmware(500'000, false);

    expectEndedInOrder();
    EXPECT_TRUE(printedLine("firmware: stored sequence 0 ended unfinished for the stop")) << printed;
    EXPECT_FALSE(printedLine("firmware: stored sequence 0 done"));
    EXPECT_LT(ose::host::now_us(), 2'000'000u);
}

INSTANTIATE_TEST_SUITE_P(AtVirtualTimes, StopDuringTheStart,
                         ::testing::Values(0, 1'000, 5'000, 10'000, 20'000, 50'000, 100'000, 150'000, 200'000,
                                           300'000, 500'000, 1'000'000, 2'000'000),
                         [](const ::testing::TestParamInfo<std::uint64_t>& stop) {
                             return "at_" + std::to_string(stop.param / 1000) + "_ms";
                         });

}  // namespace firmware_test
}  // namespace kernel::testing
