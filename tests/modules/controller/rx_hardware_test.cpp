// The receiver hardware controller on the shipped racks: the modules
// probed and started in the controller's order, then tuned, corrected,
// swept, triggered and checked as the application does, each in a process
// of its own on the simulated board.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "board_fixture.h"
#include "modules/analog/frontend2_module.h"
#include "modules/analog/if_section_module.h"
#include "modules/base/test_results.h"
#include "modules/board/board_startup.h"
#include "modules/controller/rx_hardware.h"
#include "modules/dsp/if_section.h"
#include "modules/identification/module_probe.h"
#include "modules/small/processor_module.h"
#include "receiver/runtime/timer_service.h"

namespace modules::testing {
namespace {

// The tests drive the complete receiver controller on a simulated board described by a rack file,
// and look at what reaches the hardware. The fixture builds the hardware objects, scans the buses
// and publishes the registry; run() then starts the modules inside a kernel process and hands the
// controller to the test's body. Bodies mostly collect values into locals of the test, and the
// checks follow once the kernel has stopped. The hardware objects and the registry are global
// state, so each test sets them up and tears them down again.
board::RackDescription rack(const char* name) {
    return board::readRackFile(std::string(RECEIVER_SOURCE_DIR) + "/data/racks/" + name);
}

// Only the type codes are kept, in the order of the calls, so that a whole start sequence can be
// compared with one list.
class StartRecorder final : public ModuleStartObserver {
public:
    void OnModuleStarted(CModule*, std::int32_t type) override { types.push_back(type); }
    std::vector<std::int32_t> types;
};

class RxHardwareTest : public BoardTest {
protected:
    // The order matters: the hardware objects must exist before Hardware() is used for the scan,
    // and the registry is published only once the scan has filled it.
    explicit RxHardwareTest(const char* rackName = "full.rack") : BoardTest(rack(rackName)) {
        ConstructHardwareObjects();
        InitBoardHardware();
        ScanModuleBuses(Hardware().registry, Hardware().reader);
        ModuleRegistry = &Hardware().registry;
    }
    // The published pointer refers to a registry inside the hardware objects, so it is withdrawn
    // before they are destroyed.
    ~RxHardwareTest() override {
        ModuleRegistry = nullptr;
        DestructHardwareObjects();
    }

    // Starts every module through the controller, then runs `body`.
    void run(const std::function<void(CRxHardware&)>& body) {
        // The timer driver lives only as long as this call. It is published by address for the
        // process and has to be withdrawn again before the function returns.
        receiver::TimerDriver timers(board_.bus());
        receiver::PublishTimerDriver(&timers);
        const ose::PROCESS pid = ose::create_process(
            ose::ProcessType::prioritized, "application",
            [&] {
                // The time server is set up inside the process and ahead of Start, so that timers
                // are available to the modules while they start.
                timers.InitTimeServer();
                rx().Start(&started);
                body(rx());
                // This ends kernel_.run() below; the test's checks after run() therefore see the
                // final state.
                ose::host::request_exit(0);
            },
            8192, 4);
        ose::start(pid);
        kernel_.run();
        receiver::PublishTimerDriver(nullptr);
    }

    // The controller is looked up on each call. The result is dereferenced without a check, so
    // this may be used only while the hardware objects exist.
    static CRxHardware& rx() { return *Hardware().registry.GetRxHardware(); }

    // Host commands the IF signal processor took since the last look.
    std::vector<board::SignalProcessor::HostCommandTaken> ifCommands() {
        board::SignalProcessor& processor = *board_.processorAt(CDspIfSection::kHostWindow);
        std::vector<board::SignalProcessor::HostCommandTaken> taken = processor.commandsTaken();
        // The list is copied first and then emptied, so two looks in a row never report the same
        // command twice.
        processor.forgetCommands();
        return taken;
    }

    StartRecorder started;
};

TEST_F(RxHardwareTest, StartsEveryModuleInItsOrderAndAnnouncesEachStart) {
    std::int32_t remote = 0;
    // run() has already called Start with the same recorder, so anything the remote start
    // announces stands at the end of the list.
    run([&](CRxHardware& controller) { remote = controller.StartRemoteModule(&started); });
    EXPECT_EQ(started.types, (std::vector<std::int32_t>{0x04, 0x0C, 0x09, 0x08, 0x0F, 0x13, 0x06, 0x12, 0x02, 0x0B,
                                                        0x0A, 0x11, 0x05}));
    EXPECT_EQ(remote, 1);
    EXPECT_GT(Hardware().registry.keyCount(), 0) << "the test points are linked";
    EXPECT_EQ(static_cast<CIfSection*>(Hardware().registry.FindByType(ModuleType::ifSection))->partner(),
              rx().dspIfSection());
    ASSERT_FALSE(ose::host::memory_extensions().empty()) << "memory for the signal pool";
}

class WithoutOptionsTest : public RxHardwareTest {
protected:
    WithoutOptionsTest() : RxHardwareTest("without-options.rack") {}
};

// The panorama's operations need its modules; without them they give no
// correction and no level, check nothing and start no stream.
TEST_F(WithoutOptionsTest, StartsWhatIsFittedAndThePanoramaCallsDoNothing) {
    // The values are collected in the process and compared after it has ended. The calls before
    // them only have to return without the panorama's modules being there.
    struct Seen {
        std::int32_t correction;
        std::int32_t level;
        receiver::StatusRecord gain;
        std::int32_t noiseFigure;
    } seen{};
    run([&](CRxHardware& controller) {
        controller.Tune(145'500'000, 0);
        controller.AttachTraceSource(nullptr, 20);
        controller.ConfigurePanorama(3);
        controller.SetAttenuator(1);
        seen = {controller.GetPanoramaLevelCorrection(), controller.GetPanoramaLevel(), controller.CheckIfGain(),
                controller.GetNoiseFigure()};
    });
    // Against the full rack's list, types 0x0F, 0x13 and 0x06 are gone and the others keep their
    // order. StartRemoteModule is not called here, so its part of the list is absent as well.
    EXPECT_EQ(started.types, (std::vector<std::int32_t>{0x04, 0x0C, 0x09, 0x08, 0x12, 0x02, 0x0B, 0x0A, 0x11}));
    EXPECT_EQ(seen.correction, 0);
    EXPECT_EQ(seen.level, kNoLevel);
    EXPECT_EQ(seen.gain, receiver::StatusRecord{});
}

// The strobe stands while the preselector and FRONTEND 1 take the new
// frequency, and falls before the signal processor restarts.
TEST_F(RxHardwareTest, TuningWritesThePreselectorAndFrontendUnderTheStrobe) {
    std::vector<std::pair<std::uint8_t, bool>> writes;
    // The start value has bit 0 set, so the check at the end fails if the body never gets as far
    // as reading the strobe.
    std::uint32_t strobeAfter = 0xFF;
    run([&](CRxHardware& controller) {
        // The hook is installed after Start has finished, so only transfers caused by this Tune
        // are recorded. The strobe bit is sampled during each transfer, since afterwards it has
        // already fallen.
        board_.byteBus().onTransfer = [&](const board::ByteBusTransfer& transfer) {
            if (!transfer.read) writes.emplace_back(transfer.device, (DriverCpldShadow->strobe & 1) != 0);
        };
        controller.Tune(433'920'000, 0);
        // The hook refers to locals of this test while the board belongs to the fixture and
        // outlives them, so it is removed here.
        board_.byteBus().onTransfer = nullptr;
        strobeAfter = DriverCpldShadow->strobe;
    });
    ASSERT_FALSE(writes.empty());
    bool preselector = false;
    bool frontend = false;
    for (const auto& [device, strobed] : writes) {
        // Every write has to fall under the strobe, whichever device it goes to. The flags below
        // then make sure that both the preselector (0xD1 to 0xD3) and FRONTEND 1 (0xC0) were among
        // them.
        EXPECT_TRUE(strobed) << "device 0x" << std::hex << int{device};
        preselector |= device >= 0xD1 && device <= 0xD3;
        frontend |= device == 0xC0;
    }
    EXPECT_TRUE(preselector);
    EXPECT_TRUE(frontend);
    EXPECT_EQ(strobeAfter & 1, 0u);
    EXPECT_EQ(rx().frequency(), 433'920'000u);
}

// Restart mode 1 restarts the IF signal processor only when FRONTEND 1
// reports a large step; the level-dependent settings go out only when the
// correction changes.
TEST_F(RxHardwareTest, RestartsAndLevelSettingsFollowWhatTheTuningChanged) {
    struct Step {
        std::uint64_t frequency;
        std::int32_t restartMode;
        bool correctionChanges;
    };
    // The steps build on a first tuning to 100 MHz. The same frequency in mode 0 must give
    // commands, the same in mode 1 must give none, and the jump to 2.5 GHz in mode 1 must give
    // commands again.
    const std::vector<Step> steps{{100'000'000, 0, false}, {100'000'000, 1, false}, {2'500'000'000, 1, true}};
    std::vector<std::vector<board::SignalProcessor::HostCommandTaken>> taken;
    std::vector<std::int32_t> corrections;
    run([&](CRxHardware& controller) {
        // A squelch is set beforehand so that there is a level-dependent setting to send again
        // when the correction changes.
        controller.SetSquelchSetting(1, 100);
        controller.Tune(100'000'000, 0);
        // The result is dropped on purpose: this discards the commands of the start, the squelch
        // and the first tuning, so that taken[0] holds only those of the first step.
        ifCommands();
        for (const Step& step : steps) {
            controller.Tune(step.frequency, step.restartMode);
            taken.push_back(ifCommands());
            corrections.push_back(controller.levelCorrection());
        }
    });
    ASSERT_EQ(taken.size(), steps.size());
    EXPECT_FALSE(taken[0].empty()) << "restart mode 0 restarts";
    EXPECT_TRUE(taken[1].empty()) << "the same frequency again: no restart, no settings";
    EXPECT_NE(corrections[2], corrections[1]);
    EXPECT_FALSE(taken[2].empty()) << "a large step restarts, a new correction re-sends the squelch";
}

// A module that answers its correction with an error (the IF SECTION
// without a signal processor, or with a bandwidth outside its ranges)
// writes nothing: it adds nothing to the sum.
TEST_F(RxHardwareTest, ACorrectionAnsweredWithAnErrorAddsNothing) {
    std::int32_t withPartner = 0;
    std::int32_t without = 0;
    std::int32_t ifCorrection = 0;
    run([&](CRxHardware& controller) {
        auto* ifSection = static_cast<CIfSection*>(Hardware().registry.FindByType(ModuleType::ifSection));
        controller.Tune(145'500'000, 0);
        withPartner = controller.UpdateLevelCorrection();
        // A failing ASSERT inside the lambda leaves only the lambda. The checks after run() are
        // still carried out.
        ASSERT_EQ(ifSection->GetLevelCorrection(&ifCorrection), 0);
        ifSection->SetPartner(nullptr);
        // An arbitrary start value shows that the failing call leaves its output alone; a zero
        // would not tell an untouched output from one set to zero.
        std::int32_t untouched = 12345;
        ASSERT_EQ(ifSection->GetLevelCorrection(&untouched), -1);
        ASSERT_EQ(untouched, 12345);
        without = controller.UpdateLevelCorrection();
        // The link is put back, so the IF section has its signal processor again for whatever runs
        // before the fixture is torn down.
        ifSection->SetPartner(controller.dspIfSection());
    });
    // If the module answered 40, the sum without its partner must be smaller by exactly 40; the
    // other modules' shares are unchanged because nothing was retuned in between.
    EXPECT_EQ(without, withPartner - ifCorrection);
}

TEST_F(RxHardwareTest, OverloadIsALastLevelAboveTheCorrectedLimit) {
    struct Case {
        std::int32_t aboveCorrection;
        std::int8_t overloaded;
    };
    // 1130 above the correction is still allowed and 1131 is an overload, so the limit itself does
    // not count. The last case returns to a low level and shows that the overload is not held once
    // it has gone.
    const std::vector<Case> cases{{1130, 0}, {1131, 1}, {0, 0}};
    std::vector<std::int8_t> seen;
    run([&](CRxHardware& controller) {
        for (const Case& c : cases) {
            // The level is set relative to the current correction, so the test does not depend on
            // the correction's actual value on this rack.
            controller.dspIfSection()->lastLevel = controller.UpdateLevelCorrection() + c.aboveCorrection;
            seen.push_back(controller.IsOverloaded());
        }
    });
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(seen[i], cases[i].overloaded) << i;
}

// Half the 15 kHz filter is the step: 90 kHz are 12 steps; the centred
// plan gives the stop frequency a point of its own. A plan across the
// whole range stops after 249 segments.
TEST_F(RxHardwareTest, SweepPlansCountTheirPointsAndSegments) {
    struct Plan {
        std::uint32_t step;
        std::uint16_t count;
        std::uint32_t points;
    };
    std::vector<Plan> plans;
    run([&](CRxHardware& controller) {
        CDspIfSection& dsp = *controller.dspIfSection();
        // The filter is chosen by its bandwidth and its code taken from the table, so the test
        // holds no code of its own. The choice must be made before planning, because the sweep
        // step follows from the filter.
        for (const romdata::IfFilterRow& row : *dsp.filterTable) {
            if (row.bandwidth == 15'000) dsp.filterCode = row.code;
        }
        for (const bool centred : {true, false}) {
            Plan plan{};
            // Half of 15,000 Hz gives a step of 7,500 Hz, and 90,000 / 7,500 = 12 points. The
            // centred plan also counts the stop frequency and so arrives at 13.
            plan.step = centred ? controller.PlanSweepCentred(100'000'000, 100'090'000, 1, &plan.count, &plan.points)
                                : controller.PlanSweep(100'000'000, 100'090'000, 1, &plan.count, &plan.points);
            plans.push_back(plan);
        }
        Plan whole{};
        // At 7,500 Hz the range of 2.99 GHz is nearly 400,000 steps, far more than the segments
        // can hold. The plan must stop at the segment limit and not run past it.
        whole.step = controller.PlanSweep(10'000'000, 3'000'000'000, 1, &whole.count, &whole.points);
        plans.push_back(whole);
    });
    ASSERT_EQ(plans.size(), 3u);
    EXPECT_EQ(plans[0].step, 7'500u);
    EXPECT_EQ(plans[0].count, 1);
    EXPECT_EQ(plans[0].points, 13u);
    EXPECT_EQ(plans[1].count, 1);
    EXPECT_EQ(plans[1].points, 12u);
    EXPECT_EQ(plans[2].count, kMaxSweepSegments);
    // The controller keeps the segments of the latest plan only, so these two checks refer to the
    // wide one and depend on it being made last.
    EXPECT_EQ(rx().segmentCount(), static_cast<std::uint32_t>(kMaxSweepSegments));
    EXPECT_EQ(rx().segment(0).start, 10'000'000u);
}

// Each trigger source takes over from the others; turning the timer off
// when none runs leaves no handle.
TEST_F(RxHardwareTest, TriggerSwitchingLeavesOneSourceActive) {
    struct Seen {
        bool sink;
        void (*callback)();
        receiver::TimerHandle timer;
    };
    std::vector<Seen> seen;
    // The sink is declared outside the body, so it stays valid for as long as the controller may
    // point at it.
    receiver::CGeneric sinkObject;
    run([&](CRxHardware& controller) {
        // Each look records sink, callback and timer together, so a source left on by the switch
        // before would show up. The five looks follow timer off, sink, interrupt, timer on and
        // signal processor, in this order.
        const auto look = [&] { seen.push_back({TriggerSink != nullptr, TriggerCallback, controller.triggerTimer()}); };
        controller.EnableTimerTrigger(0);
        look();
        controller.SetTriggerSink(&sinkObject);
        look();
        controller.EnableInterruptTrigger(1);
        look();
        controller.EnableTimerTrigger(10'000);
        look();
        // The running timer is turned off before the last source is chosen. The last look must
        // therefore find no sink, no callback and no timer handle.
        controller.EnableTimerTrigger(0);
        controller.EnableDspTrigger(1);
        look();
    });
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].timer, receiver::kNoTimer);
    EXPECT_TRUE(seen[1].sink);
    EXPECT_EQ(seen[1].callback, nullptr);
    EXPECT_FALSE(seen[2].sink);
    EXPECT_EQ(seen[2].callback, &TriggerIfDsp);
    EXPECT_NE(seen[3].timer, receiver::kNoTimer);
    EXPECT_EQ(seen[3].callback, nullptr);
    EXPECT_FALSE(seen[4].sink);
    EXPECT_EQ(seen[4].callback, nullptr);
    EXPECT_EQ(seen[4].timer, receiver::kNoTimer);
}

TEST_F(RxHardwareTest, ResultsWithNothingWithinLimitsAreASensitivityFault) {
    // The verdicts start at 0, so the value 1 expected below can come only from the two calls.
    std::int8_t verdict = 0;
    std::int8_t preselectorVerdict = 0;
    CTestResults results;
    run([&](CRxHardware& controller) {
        // Both checks get the same results object, to which the test has added nothing. FirstError
        // is read after both calls and so covers what either of them entered.
        verdict = controller.CheckTestResults(&results);
        preselectorVerdict = controller.CheckPreselectorTestResults(&results);
    });
    EXPECT_EQ(verdict, 1);
    EXPECT_EQ(preselectorVerdict, 1);
    EXPECT_EQ(results.FirstError(), (receiver::StatusRecord{37, 23, 0}));
}

}  // namespace
}  // namespace modules::testing
