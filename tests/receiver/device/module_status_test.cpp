// A module's state with the summaries and labels of its group.

#include <gtest/gtest.h>

#include "tests/receiver/device/device_fixture.h"

namespace receiver::testing {
namespace {

class ModuleStatusTest : public DeviceTest {};

// Two module reports made one after the other, and the summary expected in summaryElement once
// both are in.
struct GroupCase {
    std::int16_t firstType, firstState, secondType, secondState;
    std::int16_t summaryElement, summary;
    const char* label;  // none for the converters
};

// Each case in its own test: the framework process runs once a test.
class ModuleGroupTest : public DeviceTest, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(ModuleGroupTest, GroupsAreSummedUpWithTheirLabels) {
    const GroupCase& c = GetParam();
    runDevice([&] {
        // The setter takes the state first and the module type second, the reverse of the order in
        // GroupCase. The group is summed up anew at each report, so the value checked is the one
        // left by the second.
        device.SetModuleStatus(c.firstState, c.firstType, nullptr);
        device.SetModuleStatus(c.secondState, c.secondType, nullptr);
        EXPECT_EQ(stored<std::int16_t>(PAR_MODULE_STATUS, static_cast<std::uint16_t>(c.summaryElement)), c.summary)
            << "types " << c.firstType << " and " << c.secondType;
        // The label is kept under the same element number as the summary.
        if (c.label != nullptr) {
            EXPECT_EQ(storedText(PAR_MODULE_LABELS, static_cast<std::uint16_t>(c.summaryElement), 15), c.label);
        }
    });
}

// For types 8 and 9, and for 10 and 11, one module in state 2 makes the summary 2, and the label
// changes from the group's name to a module's. Types 12 and 13 differ: states 2 and 1 give 1, so
// one good converter is enough.
INSTANTIATE_TEST_SUITE_P(Groups, ModuleGroupTest,
                         ::testing::Values(GroupCase{8, 1, 9, 1, 1, 1, "FRONTEND:"},
                                           GroupCase{9, 0, 8, 2, 1, 2, "FRONTEND1:"},
                                           GroupCase{10, 1, 11, 1, 3, 1, "PROC / ERAM:"},
                                           GroupCase{10, 1, 11, 2, 3, 2, "MEMORY:"},
                                           GroupCase{13, 1, 12, 2, 7, 1, nullptr},
                                           GroupCase{12, 0, 13, 2, 7, 2, nullptr},
                                           GroupCase{9, 3, 15, 2, 0, 2, "PRESELECTION:"}));

TEST_F(ModuleStatusTest, StatesAreStoredPassedOnAndRefusedOutsideTheirRange) {
    runDevice([&] {
        ASSERT_EQ(device.AddSession(SessionKind::network, {}), 1);
        RecordingSession& remote = *sessionsMade[0];
        device.SetModuleStatus(0, 5, &remote);
        EXPECT_EQ(stored<std::int16_t>(PAR_MODULE_STATUS, 5), 3) << "an unreported remote interface is unavailable";
        // The listeners are told the state that was stored, 3, and not the 0 that was passed in.
        EXPECT_EQ(application.heard.back(), (Heard{"SetModuleStatus", {3, 5}, &remote}));
        EXPECT_TRUE(remote.heard.empty());

        application.heard.clear();
        // Read before the two refused calls, because the summary's value at this point depends on
        // what start-up left there.
        const auto frontendSummary = stored<std::int16_t>(PAR_MODULE_STATUS, 1);
        // States run from 0 to 3 and types from 0 to 19, so 4 and 20 are each the first value
        // outside.
        device.SetModuleStatus(4, 8, nullptr);
        device.SetModuleStatus(1, 20, nullptr);
        EXPECT_TRUE(application.heard.empty()) << "neither a state nor a summary changes";
        EXPECT_EQ(stored<std::int16_t>(PAR_MODULE_STATUS, 1), frontendSummary);
    });
}

TEST_F(ModuleStatusTest, TheExpansionRamMakesRoomForTenRemoteSessions) {
    runDevice([&] {
        EXPECT_EQ(GetListenerTable().capacity, kInitialListenerCapacity);
        device.SetModuleStatus(1, 10, nullptr);
        // The capacity is raised once types 10 and 11 both report state 1, from 3 slots to the
        // whole table of 11.
        device.SetModuleStatus(1, 11, nullptr);
        EXPECT_EQ(GetListenerTable().capacity, kListenerSlots);
        for (std::int32_t slot = 1; slot < static_cast<std::int32_t>(kListenerSlots); ++slot) {
            EXPECT_EQ(device.AddSession(SessionKind::network, {}), slot);
        }
        // The ten sessions are connected by now; a lower capacity would put most of them in slots
        // beyond it.
        device.SetModuleStatus(2, 11, nullptr);
        EXPECT_EQ(GetListenerTable().capacity, kListenerSlots) << "never lowered";
    });
}

}  // namespace
}  // namespace receiver::testing
