// The shipped rack descriptions through board start-up and probe: the
// registry, the fitted states and the failure reports they give.

#include "modules/analog/frontend1_module.h"
#include "modules/board/board_startup.h"
#include "modules/identification/module_probe.h"
#include "modules/small/dc_converter_module.h"
#include "board_fixture.h"
#include "receiver/runtime/timer_service.h"

namespace modules::testing {
namespace rack_variants_test {

// Builds a simulated board from each shipped rack file, runs the real start-up and bus scan on it,
// and checks the registry, fitted states and status records that result. The fixture does the
// start-up in its constructor and tears it down in its destructor, because Hardware() is shared by
// all the tests. Checks that need running modules start a process, let the kernel run until that
// process requests an exit, and look at the modules afterwards. The aliases of RackTest form
// suites of their own, so a test can be tied to a single rack.
board::RackDescription rack(const char* name) {
    return board::readRackFile(std::string(RECEIVER_SOURCE_DIR) + "/data/racks/" + name);
}

class RackTest : public BoardTest, public ::testing::WithParamInterface<const char*> {
protected:
    // GetParam is static, so it can be used before the parameter base is constructed. The scan
    // comes last because it needs the hardware objects and their initialised ports.
    RackTest() : BoardTest(rack(GetParam())) {
        ConstructHardwareObjects();
        InitBoardHardware();
        ScanModuleBuses(Hardware().registry, Hardware().reader);
    }
    // Runs before the BoardTest base is destroyed, so the hardware objects go while the board
    // still exists.
    ~RackTest() override { DestructHardwareObjects(); }

    // The type must be registered, since the lookup result is used without a null check.
    std::int32_t fitted(std::uint32_t type) { return Hardware().registry.FindByType(type)->fittedState; }
};

TEST_P(RackTest, EveryRequiredModuleIsThere) {
    // The defective racks pass too, because a required module that is absent or unreadable is
    // still created, without identification.
    for (std::uint32_t type : {0x08u, 0x09u, 0x02u, 0x12u, 0x0Au, 0x04u, 0x05u, 0x11u}) {
        EXPECT_NE(Hardware().registry.FindByType(type), nullptr) << type;
    }
}

INSTANTIATE_TEST_SUITE_P(Racks, RackTest,
                         ::testing::Values("full.rack", "missing-frontend2.rack", "corrupt-if-section.rack",
                                           "failing-supply.rack", "failing-tuning-voltage.rack",
                                           "without-options.rack", "remote-rs232.rack"));

// The analog modules started from the rack, FRONTEND 1 tuned as the
// receiver tunes it first, and every test point of theirs checked once:
// the failed modules' status records.
std::vector<receiver::StatusRecord> analogStatusesAfterOneCheck(ose::host::Kernel& kernel, board::SimulatedBoard& rack) {
    receiver::TimerDriver timers(rack.bus());
    // The service is a local published by address, so it has to be withdrawn again before this
    // function returns.
    receiver::PublishTimerDriver(&timers);
    std::vector<receiver::StatusRecord> statuses;
    const ose::PROCESS pid = ose::create_process(
        ose::ProcessType::prioritized, "starter",
        [&] {
            timers.InitTimeServer();
            CModuleRegistry& registry = Hardware().registry;
            ModuleRegistry = &registry;
            Hardware().rxHardware.Start(nullptr);
            static_cast<CFrontend1*>(registry.FindByType(ModuleType::frontend1))->Tune(98'500'000);
            // This order fixes the index of each module in the returned vector: FRONTEND 2 is 0
            // and FRONTEND 1 is 1.
            for (const std::uint32_t type : {ModuleType::frontend2, ModuleType::frontend1, ModuleType::preselector,
                                             ModuleType::ifPanorama, ModuleType::ifSection}) {
                CModule* module = registry.FindByType(type);
                // One call checks one test point, so testPointCount calls go round them once.
                for (std::int32_t i = 0; i < module->testPointCount; ++i) {
                    CTestPoint* culprit = nullptr;
                    module->CheckNextTestPoint(0x800, &culprit);
                }
                statuses.push_back(module->GetStatus());
            }
            // Ends kernel.run() below. The process captures this function's locals by reference,
            // so the run must be over before they go.
            ose::host::request_exit(0);
        },
        8192, 4);
    ose::start(pid);
    kernel.run();
    receiver::PublishTimerDriver(nullptr);
    return statuses;
}

using FullRack = RackTest;
TEST_P(FullRack, EveryFittedModuleIsIdentified) {
    // Thirteen is the twelve identified types listed below plus type 0x11, which is made up even
    // in the full rack.
    EXPECT_EQ(Hardware().registry.count(), 13);
    for (std::uint32_t type : {0x08u, 0x09u, 0x02u, 0x12u, 0x13u, 0x06u, 0x0Fu, 0x0Au, 0x0Bu, 0x0Cu, 0x04u, 0x05u}) {
        EXPECT_EQ(fitted(type), FittedState::identified) << type;
    }
    EXPECT_EQ(fitted(0x11), FittedState::withoutIdentification);
}
TEST_P(FullRack, TheAnalogModulesTestPointsPassWithTheirCalibration) {
    // A default record reports no failure; one is expected from each of the five analog modules.
    EXPECT_EQ(analogStatusesAfterOneCheck(kernel_, board_), std::vector<receiver::StatusRecord>(5));
}
INSTANTIATE_TEST_SUITE_P(Racks, FullRack, ::testing::Values("full.rack"));

using FailingTuningVoltage = RackTest;
TEST_P(FailingTuningVoltage, FrontendOneReportsItselfDefective) {
    const std::vector<receiver::StatusRecord> statuses = analogStatusesAfterOneCheck(kernel_, board_);
    // Index 1 is FRONTEND 1, by the order of the helper's list.
    EXPECT_EQ(statuses[1], (receiver::StatusRecord{59, 43, 0}));
    EXPECT_EQ(Hardware().registry.FindByType(ModuleType::frontend1)->TestPointOnChannel(3)->state,
              TestState::aboveMaximum);
}
INSTANTIATE_TEST_SUITE_P(Racks, FailingTuningVoltage, ::testing::Values("failing-tuning-voltage.rack"));

using MissingFrontend2 = RackTest;
TEST_P(MissingFrontend2, TheRequiredFrontend2IsMadeUpWithoutIdentification) {
    EXPECT_EQ(fitted(0x09), FittedState::withoutIdentification);
    EXPECT_EQ(Hardware().registry.FindByType(0x09)->busAddress, 0x190);
    EXPECT_STREQ(Hardware().registry.FindByType(0x09)->identity.name(), "FRONTEND2");
}
INSTANTIATE_TEST_SUITE_P(Racks, MissingFrontend2, ::testing::Values("missing-frontend2.rack"));

using CorruptIfSection = RackTest;
TEST_P(CorruptIfSection, TheIfSectionIsCreatedByItsAddressWithoutIdentification) {
    EXPECT_EQ(fitted(0x02), FittedState::withoutIdentification);
    // Without a valid identity the module gets no reader, so it has no memory to take records
    // from.
    EXPECT_EQ(Hardware().registry.FindByType(0x02)->reader, nullptr);
    // The neighbour's good memory shows that the damage stays with the one module.
    EXPECT_EQ(fitted(0x12), FittedState::identified);
}
INSTANTIATE_TEST_SUITE_P(Racks, CorruptIfSection, ::testing::Values("corrupt-if-section.rack"));

using FailingSupply = RackTest;
TEST_P(FailingSupply, TheDcConverterReportsItsFailingChannel) {
    auto* converter = static_cast<CDcConverter*>(Hardware().registry.FindByType(0x0C));
    const ose::PROCESS pid = ose::create_process(
        ose::ProcessType::prioritized, "starter",
        [&] {
            // Start must come first, as the loop's bound and the test points are used right after
            // it.
            converter->Start();
            for (std::int32_t i = 0; i < converter->testPointCount; ++i) {
                CTestPoint* culprit = nullptr;
                converter->CheckNextTestPoint(0x800, &culprit);
            }
            ose::host::request_exit(0);
        },
        4096, 4);
    ose::start(pid);
    kernel_.run();
    ASSERT_EQ(converter->testPointCount, 6);
    // The reading of 10200 lies under the channel's minimum, and this one channel is enough to
    // give the whole converter a failure status.
    EXPECT_EQ(converter->TestPointOnChannel(1)->state, TestState::belowMinimum);
    EXPECT_EQ(converter->TestPointOnChannel(1)->value, 10200);
    EXPECT_EQ(converter->GetStatus(), (receiver::StatusRecord{59, 42, 0}));
    EXPECT_EQ(converter->GetPowerSource(), 2);
    EXPECT_EQ(converter->GetBatteryCharge(1), 100u);
}
INSTANTIATE_TEST_SUITE_P(Racks, FailingSupply, ::testing::Values("failing-supply.rack"));

}  // namespace rack_variants_test
}  // namespace modules::testing
