// The Extension's methods that menu task lists call: a two-state parameter
// set while a screen is up, the measure-mode selection kept in step, and
// the remote-control pictures chosen by their code.

#include "extension/extension.h"

#include "paramdb/descriptors/receiver_parameters.h"
#include "paramdb/units/unit_neighbour_modules.h"
#include "screens/fields/parameter_value.h"
#include "screens/screen_object.h"
#include "tests/paramdb/screen_parameter_fixture.h"

namespace extension {
namespace {

using kernel::argumentOf;
using kernel::kDone;
using kernel::Result;

screens::ControlArgument controlWith(std::uint8_t code) { return {code, 6, -6, {}, 2, 10, 6, -6, -1}; }

Result place(std::int16_t parameter, std::uint16_t element, std::int16_t value) {
    // The access record points at the by-value argument, so the address is good until this
    // function returns; the 2 is the size of that value in bytes.
    paramdb::ParameterPlaceAccess access{3, kernel::kNone, 0, element, &value, 2, 0};
    return paramdb::parameter_place_update(parameter, argumentOf(&access));
}

class MenuCallsTest : public paramdb::testing::ScreenParameterTest {};

TEST_F(MenuCallsTest, ATwoStateParameterIsOnWhileTheScreenIsUp) {
    std::vector<std::int16_t> values;
    std::vector<Result> results;
    inFrameworkProcess([&] {
        ASSERT_NO_FATAL_FAILURE(installAll());
        // The codes run in this order on one parameter: 0 switches it on, 1 switches it off and 2
        // is refused. The third reading of 0 is therefore what code 1 left behind, not something
        // code 2 wrote.
        for (const std::uint8_t code : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}}) {
            screens::ControlArgument control = controlWith(code);
            results.push_back(extension_setParActualState(PAR_IFPAN_TRACE_63_ENABLE, argumentOf(&control)));
            values.push_back(screens::readScreenParameter(PAR_IFPAN_TRACE_63_ENABLE, 0).value);
        }
    });
    // The menu is answered once the store has taken the value.
    EXPECT_EQ(results, (std::vector<Result>{kernel::kAnswerFollows, kernel::kAnswerFollows, ExtensionCode::badControl}));
    EXPECT_EQ(values, (std::vector<std::int16_t>{1, 0, 0}));
}

TEST_F(MenuCallsTest, TheMeasureSelectionFollowsTheBandwidthMeasureMode) {
    struct Case {
        std::int16_t mode;
        std::int16_t shown;
        std::int16_t after;
    };
    // Mode 0 belongs with selection 4 and mode 1 with selection 5. The first two cases start on
    // the other selection and must move; the last two already agree and must stay as they are.
    const std::vector<Case> cases{{0, 5, 4}, {1, 4, 5}, {0, 4, 4}, {1, 5, 5}};
    std::vector<std::int16_t> after;
    inFrameworkProcess([&] {
        ASSERT_NO_FATAL_FAILURE(installAll());
        for (const Case& c : cases) {
            // Results below 100 count as accepted here, not just kDone.
            ASSERT_LT(place(PAR_BANDWIDTH_MEASURE_MODE, 0, c.mode), 100);
            ASSERT_LT(place(213, 2, c.shown), 100);
            screens::ControlArgument control = controlWith(0);
            ASSERT_EQ(extension_controlMeasureMode(0, argumentOf(&control)), kDone);
            after.push_back(screens::readScreenParameter(213, 2).value);
        }
    });
    EXPECT_EQ(after, (std::vector<std::int16_t>{4, 5, 4, 5}));
}

// Unlike the tests above, these calls are made outside a framework process. Code 5 is passed over
// with kDone at a start, and a stop of code 1 succeeds without a start before it. Control 2 is an
// error even for code 1.
TEST_F(MenuCallsTest, ARemoteScreenCodeWithoutAPictureStartsNothing) {
    screens::ControlArgument start = controlWith(0);
    screens::ControlArgument stop = controlWith(1);
    screens::ControlArgument other = controlWith(2);
    EXPECT_EQ(extension_drawRemoteControl(5, argumentOf(&start)), kDone);
    EXPECT_EQ(extension_drawRemoteControl(1, argumentOf(&stop)), kDone);
    EXPECT_EQ(extension_drawRemoteControl(1, argumentOf(&other)), ExtensionCode::badControl);
}

}  // namespace
}  // namespace extension
