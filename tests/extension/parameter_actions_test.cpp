// The parameter actions on the Parameter module with every parameter
// installed: a change of a receiver parameter reaches the screen
// parameters derived from it, and the display, notice, field, window and
// timer calls the actions make are recorded by stand-ins.

#include "extension/actions/parameter_actions.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "extension/actions/action_outputs.h"
#include "extension/core/services.h"
#include "extension/core/state.h"
#include "graphics/display/display_driver.h"
#include "input/notice/notice.h"
#include "input/text/text.h"
#include "kernel/core/agency.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "paramdb/store/userbase.h"
#include "paramdb/units/unit_neighbour_modules.h"
#include "platform/byteorder/byte_order.h"
#include "screens/screen_object.h"
#include "tests/extension/controller_fixture.h"
#include "tests/kernel/frontpanel_driver_start.h"
#include "tests/paramdb/screen_parameter_fixture.h"

namespace {
namespace parameter_actions_test {

using namespace extension;
using kernel::Argument;
using kernel::argumentOf;
using kernel::Instance;
using kernel::kDone;
using kernel::Result;

// Unit codes as the parameter module takes them; a value is placed and read back in one of these,
// or in kernel::kNone where no unit is named.
constexpr std::int16_t kDbMicrovolt = 37;
constexpr std::int16_t kHertz = 10;
constexpr std::int16_t kKilohertz = 11;
constexpr std::int16_t kMicrosecond = 51;

// One call of an output module: what, on which instance, and the values
// that matter of its record.
struct OutputCall {
    std::string what;
    Instance instance;
    std::vector<int> values;
    // The member-wise comparison lets a test compare whole call lists at once, including their
    // order, instance and recorded values.
    bool operator==(const OutputCall&) const = default;
};

// The table's entries are lambdas without captures, so they can reach nothing but static members.
// These outlive a test, which is why SetUp clears the calls and sets both results back to kDone.
struct Outputs {
    static inline std::vector<OutputCall> calls;
    static inline Result constructResult = kDone;
    static inline Result stripResult = kDone;

    static Result note(std::string what, Instance instance, std::vector<int> values = {}) {
        calls.push_back({std::move(what), instance, std::move(values)});
        return kDone;
    }
    // An argument is the address of a record, so this reads the record's first byte.
    static int byteAt(Argument argument) { return kernel::recordAt<const std::uint8_t>(argument); }
    static int be16At(Argument argument, std::size_t offset) {
        // The cast restores the sign after the big-endian load: the bytes FF FF give -1, not
        // 65535.
        return static_cast<std::int16_t>(
            byteorder::load_be16(reinterpret_cast<const std::uint8_t*>(argument) + offset));
    }

    // The entries are matched to the members of ActionOutputs by position alone. Many of them have
    // the same signature, so two swapped entries would still compile and record calls under the
    // wrong name.
    static ActionOutputs table() {
        return {
            [](Instance i, Argument a) { return note("colour set", i, {byteAt(a)}); },
            [](Instance i, Argument a) {
                const auto& c = kernel::recordAt<const graphics::ColourValue>(a);
                return note("colour", i, {c.red, c.green, c.blue});
            },
            [](Instance i, Argument) { return note("sheet colours", i); },
            [](Instance i, Argument) { return note("sheet background", i); },
            [](Instance i, Argument a) { return note("field shown", i, {byteAt(a)}); },
            [](Instance i, Argument a) { return note("field hidden", i, {byteAt(a)}); },
            [](Instance i, Argument) {
                // The call is noted before the result is given, so a construction that fails still
                // appears in the list.
                note("field built", i);
                return constructResult;
            },
            [](Instance i, Argument a) { return note("field removed", i, {byteAt(a)}); },
            [](Instance i, Argument a) {
                // The two coordinates are big-endian 16-bit values at the offsets 0 and 2 of the
                // record.
                return note("window moved", i, {be16At(a, 0), be16At(a, 2)});
            },
            [](Instance i, Argument) { return note("window active", i); },
            [](Instance i, Argument) { return note("window hidden", i); },
            [](Instance i, Argument a) {
                const auto& t = kernel::recordAt<const kernel::AgencyTimerRequest>(a);
                return note("timer set", i, {t.period, static_cast<int>(t.kind)});
            },
            [](Instance i, Argument) { return note("timer reset", i); },
            [](Instance i, Argument) { return note("timer removed", i); },
            [](Instance i, Argument a) {
                const auto& t = kernel::recordAt<const input::NoticeTimerChange>(a);
                // The first number is the mask and the other three are the times, so a time in the
                // list stands one place further on than in the record.
                return note("notice times", i, {t.mask, t.times[0], t.times[1], t.times[2]});
            },
            [](Instance i, Argument a) {
                const auto& b = kernel::recordAt<const input::NoticeBehaviourChange>(a);
                return note("notice behaviour", i, {b.kind, b.set, b.clear});
            },
            [](Instance i, Argument) {
                // As with the field construction, the call is recorded even when stripResult is an
                // error.
                note("text stripped", i);
                return stripResult;
            },
        };
    }
    // The calls found keep their order, so a list made here can still be compared as a sequence.
    static std::vector<OutputCall> named(const std::string& what) {
        std::vector<OutputCall> found;
        for (const OutputCall& call : calls) {
            if (call.what == what) found.push_back(call);
        }
        return found;
    }
};

// The store's values behind Userbase, one 16-bit element each.
struct Store {
    static inline std::map<std::pair<std::int16_t, std::uint16_t>, std::int16_t> values;
    static inline std::vector<std::pair<std::int16_t, std::uint8_t>> changes;  // parameter, flags

    static Result get(Instance p, Argument argument) {
        auto& d = kernel::recordAt<paramdb::ValueDescriptor>(argument);
        // A value that was not set before reads as 0, because the map's subscript creates the
        // missing entry.
        const std::int16_t value = values[{static_cast<std::int16_t>(p), d.first}];
        std::memcpy(d.values, &value, sizeof value);
        return kDone;
    }
    static Result change(Instance p, Argument argument) {
        const auto& d = kernel::recordAt<const paramdb::ValueDescriptor>(argument);
        std::memcpy(&values[{static_cast<std::int16_t>(p), d.first}], d.values, sizeof(std::int16_t));
        // The flags are kept beside the parameter so that a test can check how a value was
        // written, not just what was written.
        changes.emplace_back(static_cast<std::int16_t>(p), d.flags);
        return kDone;
    }
};

// Just the code differs between the tests; the other fields are a fixed filling that each call
// here shares.
screens::ControlArgument control(std::uint8_t code) { return {code, 6, -6, {}, 2, 10, 6, -6, -1}; }

class ParameterActionsTest : public extension::testing::ControllerLinkTest {
protected:
    void SetUp() override {
        ControllerLinkTest::SetUp();
        Outputs::calls.clear();
        Outputs::constructResult = kDone;
        Outputs::stripResult = kDone;
        Store::values.clear();
        Store::changes.clear();
        resetExtensionState();
        extension_useActionOutputs(Outputs::table());
        // The set starts from the standard services and two entries are replaced, so the remaining
        // services keep their normal behaviour in these tests.
        ExtensionServices services = extension_standardServices();
        services.getStored = Store::get;
        services.changeStored = Store::change;
        extension_useServices(services);
    }
    void TearDown() override {
        extension_useActionOutputs(extension_standardActionOutputs());
        extension_useServices(extension_standardServices());
        ControllerLinkTest::TearDown();
    }

    // Every parameter installed with zeros, the link to the front-panel
    // controller running, and the start's actions registered on them.
    void inStartedActions(const std::function<void()>& body) {
        inFrameworkProcess([&] {
            // A fatal failure leaves this lambda alone. The body is then not run, and the code
            // after inStartedActions in the test still is.
            ASSERT_NO_FATAL_FAILURE(installAll());
            kernel::testing::startFrontpanelDriver(port, nullptr);
            ASSERT_EQ(registerStartActions(), kDone);
            // Registering the actions already makes output calls, such as the choice of the colour
            // set. They are dropped here so that the body sees those it causes itself.
            Outputs::calls.clear();
            body();
        });
    }

    // A value placed and updated, as an entry does, in the given unit.
    static void set(std::int16_t p, double value, std::int16_t unit = kernel::kNone, std::uint8_t attribute = 0,
                    std::uint16_t element = 0) {
        // The value travels as a double together with its size, whatever type the parameter has. A
        // refused placement ends this helper and marks the test as failed, but the test's own code
        // goes on.
        paramdb::ParameterPlaceAccess access{1, unit, attribute, element, &value, sizeof value, 0};
        ASSERT_LT(paramdb::parameter_place_update(p, argumentOf(&access)), 100) << "parameter " << p;
    }
    static std::int32_t value(std::int16_t p, std::uint16_t element = 0, std::uint8_t* attribute = nullptr,
                              std::int16_t unit = kernel::kNone) {
        // Starting from 0 gives the upper bytes a defined content if fewer than four are filled,
        // and a failed read returns 0 beside its reported failure.
        std::int32_t v = 0;
        kernel::ParameterReadAccess read{0, unit, element, sizeof v, 0, 0, 0, &v};
        EXPECT_LT(paramdb::parameter_getValue(p, argumentOf(&read)), 100) << "parameter " << p;
        // The attribute is taken out of the read record after the call, for callers that pass a
        // place for it.
        if (attribute != nullptr) *attribute = read.attribute;
        return v;
    }
    // A scale in its unit: Hz for the bandwidth display, dBµV for the others.
    static std::vector<std::int32_t> values(std::int16_t p, std::uint16_t count) {
        // Parameter 229 is the bandwidth display and holds frequencies; the other scales hold
        // levels. Reading each in its own unit makes the expected numbers match the ones placed.
        const std::int16_t unit = p == 229 ? kHertz : kDbMicrovolt;
        std::vector<std::int32_t> v;
        for (std::uint16_t i = 0; i < count; ++i) v.push_back(value(p, i, nullptr, unit));
        return v;
    }
};

struct Setting {
    std::int16_t parameter;
    double value;
    std::int16_t unit;
};

// Empty settings mean that the case reads another scale under the parameters the cases before it
// have left, so the cases cannot be reordered freely.
struct ScaleCase {
    const char* what;
    std::vector<Setting> settings;
    std::int16_t scale;
    std::vector<std::int32_t> expected;
};

TEST_F(ParameterActionsTest, ScalesAndMarksFollowTheParametersTheyAreRegisteredOn) {
    // An active attenuator raises the level scale by 30: the low limit -10 gives a bar from 20 to
    // 118 with it and from -10 to 88 without, and the first mark stands 10 above the lower end.
    // The tone bar is the threshold plus and minus 16, so 15 gives -1 to 31, with marks 4 apart.
    // The bandwidth display reaches three quarters of the bandwidth to each side, cut to whole
    // hertz: 150 gives 112 and 1 gives 0.
    const std::vector<ScaleCase> cases{
        {"level marks, attenuator in",
         {{PAR_BAR_LOW_LIMIT, -10, kDbMicrovolt}, {PAR_ATTENUATOR_ACTIVE, 1, kernel::kNone}},
         249,
         {30, 50, 70, 90, 110}},
        {"level bar, attenuator in", {}, 230, {20, 118, 20}},
        {"level marks, attenuator out", {{PAR_ATTENUATOR_ACTIVE, 0, kernel::kNone}}, 249, {0, 20, 40, 60, 80}},
        {"level bar, attenuator out", {}, 230, {-10, 88, -10}},
        {"tone marks", {{PAR_TONE_THRESHOLD, 15, kDbMicrovolt}}, 250, {-1, 3, 7, 11, 15, 19, 23, 27, 31}},
        {"tone bar", {}, 231, {-1, 31, -1}},
        {"panorama", {{PAR_IFPAN_REF_LEVEL, 50, kDbMicrovolt}, {PAR_IFPAN_RANGE, 30, kDbMicrovolt}}, 251, {20, 50, 20}},
        {"bandwidth 10 kHz", {{PAR_BANDWIDTH, 10000, kHertz}}, 229, {-7500, 7500, 0}},
        {"bandwidth 150 Hz", {{PAR_BANDWIDTH, 150, kHertz}}, 229, {-112, 112, 0}},
        {"bandwidth 1 Hz", {{PAR_BANDWIDTH, 1, kHertz}}, 229, {0, 0, 0}},
        {"scan zoomed",
         {{PAR_DSCAN_DIFF_MODE, 0, kernel::kNone},
          {PAR_DSCAN_DISPLAY_RANGE, 60, kDbMicrovolt},
          {PAR_DSCAN_LEVEL_LIMIT, 40, kDbMicrovolt}},
         235,
         {-20, 40, -30}},
        {"scan squelch zoomed", {}, 236, {-20, 40, -30}},
        {"scan difference", {{PAR_DSCAN_DIFF_MODE, 1, kernel::kNone}}, 235, {-30, 30, 0}},
        {"scan squelch difference", {}, 236, {-30, 30, 0}},
    };
    inStartedActions([&] {
        // A zoomed scan ends at its level limit and reaches down by the display range: 40 - 60 =
        // -20 up to 40. In difference mode the same range lies evenly around zero, -30 to 30, and
        // the limit no longer counts. The squelch scale 236 must follow 235 in both modes.
        for (const ScaleCase& c : cases) {
            for (const Setting& s : c.settings) set(s.parameter, s.value, s.unit);
            EXPECT_EQ(values(c.scale, static_cast<std::uint16_t>(c.expected.size())), c.expected) << c.what;
        }
    });
}

TEST_F(ParameterActionsTest, TheStartShowsTheScalesButLeavesTheBandwidthDisplayUntilTheBandwidthChanges) {
    // The plain framework process is used because inStartedActions would register the actions
    // before values could be placed and would then clear the calls checked here.
    inFrameworkProcess([&] {
        ASSERT_NO_FATAL_FAILURE(installAll());
        set(229, 4, kHertz);
        set(PAR_BANDWIDTH, 10000, kHertz);
        ASSERT_EQ(registerStartActions(), kDone);
        // With the parameters at zero the level bar starts at 0 and the tone bar lies evenly
        // around 0. Those numbers show that the actions have run during the start and not merely
        // been registered.
        EXPECT_EQ(values(230, 3), (std::vector<std::int32_t>{0, 98, 0}));
        EXPECT_EQ(values(231, 3), (std::vector<std::int32_t>{-16, 16, -16}));
        // Had the start run the bandwidth action, this would read -7500 for the 10 kHz placed
        // above instead of the 4 put there by hand.
        EXPECT_EQ(values(229, 1), std::vector<std::int32_t>{4});
        EXPECT_EQ(Outputs::named("colour set"), (std::vector<OutputCall>{{"colour set", -2, {0}}}));
        // Notices 1, 3, 4 and 0 with the message settings all zero: for
        // each of the three updates of the message settings, and once more
        // as the controller's beeper setting updates PAR_BEEPER.
        EXPECT_EQ(Outputs::named("notice behaviour").size(), 4u * 4u);
    });
}

TEST_F(ParameterActionsTest, AFailingStepEndsTheStartButKeepsTheActionsRegisteredBeforeIt) {
    // A complete table with one entry replaced keeps the other calls recorded; it takes the place
    // of the one installed in SetUp.
    ActionOutputs failing = Outputs::table();
    failing.changeColourSet = [](Instance, Argument) -> Result { return 7008; };
    extension_useActionOutputs(failing);
    // It lives outside the lambda because it is checked after the framework process has ended.
    std::uint8_t countAttribute = 0;
    inFrameworkProcess([&] {
        ASSERT_NO_FATAL_FAILURE(installAll());
        EXPECT_EQ(registerStartActions(), 7008) << "the colour set refused";
        set(PAR_BAR_LOW_LIMIT, -10, kDbMicrovolt);
        set(PAR_ATTENUATOR_ACTIVE, 1);
        // With the level bar's action registered, these two settings give the marks 30 to 110, as
        // in the scale test. Any other content shows that the start ended before reaching that
        // action.
        EXPECT_NE(values(249, 5), (std::vector<std::int32_t>{30, 50, 70, 90, 110})) << "the level bar's action ran";
        set(PAR_FSCAN_COUNT, 1001);
        value(PAR_FSCAN_COUNT, 0, &countAttribute);
    });
    EXPECT_EQ(countAttribute & 0x08, 0x08) << "the cycle counts were registered before";
}

TEST_F(ParameterActionsTest, AnEndlessCycleCountIsMarkedAndTheMarkIsSentToTheStore) {
    std::vector<std::uint8_t> attributes;
    inStartedActions([&] {
        // 1001 is the count that stands for endless, and 1000 is the largest checked neighbour
        // that must stay an ordinary number.
        for (const double count : {1001.0, 1000.0}) {
            // The installation and the previous count have sent requests too; clearing them makes
            // the check below speak for this count alone.
            paramdb::testing::RecordingPort::requests.clear();
            set(PAR_FSCAN_COUNT, count, kernel::kNone, 0x10);
            std::uint8_t attribute = 0;
            EXPECT_EQ(value(PAR_FSCAN_COUNT, 0, &attribute), count);
            // The mask keeps the placed bit 0x10 as well as the mark 0x08. The expected 0x08 and
            // 0x00 therefore also show that the action has removed 0x10 from the attribute.
            attributes.push_back(attribute & 0x18);
            EXPECT_FALSE(paramdb::testing::RecordingPort::requests.empty()) << "no transfer of " << count;
        }
    });
    EXPECT_EQ(attributes, (std::vector<std::uint8_t>{0x08, 0x00}));
}

TEST_F(ParameterActionsTest, TheMeasureIndicatorFollowsTheModeAndTheLowerSpecialTime) {
    struct Case {
        std::int16_t mode;
        std::uint8_t timeAttribute;
        std::int32_t indicator;
    };
    // The time is 1000 in each case, so the indicator depends on its attribute and not on its
    // number. With an ordinary time mode 0 gives 1 and mode 1 gives 2; with the special time 0x10
    // they give 0 and 3.
    const std::vector<Case> cases{{0, 0, 1}, {1, 0, 2}, {1, 0x10, 3}, {0, 0x10, 0}};
    inStartedActions([&] {
        for (const Case& c : cases) {
            set(PAR_MEASURE_TIME, 1000, kMicrosecond, c.timeAttribute);
            set(PAR_MEASURE_MODE, c.mode);
            EXPECT_EQ(value(244), c.indicator) << "mode " << c.mode << " attribute " << int{c.timeAttribute};
        }
    });
}

TEST_F(ParameterActionsTest, TheMarkerSearchCentresBothScanSelectionsOnTheMarker) {
    inStartedActions([&] {
        set(PAR_DSCAN_MARKER_SEARCH, 1);
        // Both selections are read at element 2, and the value expected there also happens to be
        // 2.
        EXPECT_EQ(value(199, 2), 2);
        EXPECT_EQ(value(200, 2), 2);
    });
}

TEST_F(ParameterActionsTest, TheColourMapFollowsDisplayInverseAndTheDisplayIsSwitchedInTheBackgroundColour) {
    inStartedActions([&] {
        set(PAR_DISPLAY_INVERSE, 1);
        // The instance is the wanted state, 0 for off and 1 for on. Each switch is made under a
        // different inverse setting, so the colour used for it can be told apart below.
        EXPECT_EQ(extension_setDisplayOnOff(0, kernel::kNoArgument), kDone);
        EXPECT_EQ(extensionState().displayOnFlag, 0);
        set(PAR_DISPLAY_INVERSE, 0);
        EXPECT_EQ(extension_setDisplayOnOff(1, kernel::kNoArgument), kDone);
        EXPECT_EQ(extensionState().displayOnFlag, 1);
    });
    // Colour set 2 goes with the inverse display and set 0 with the normal one.
    EXPECT_EQ(Outputs::named("colour set"),
              (std::vector<OutputCall>{{"colour set", -2, {2}}, {"colour set", -2, {0}}}));
    // Switching off while inverse sets colour 1 to black, and switching on while normal sets
    // colour 0 to white; both the index and the colour change with the setting.
    EXPECT_EQ(Outputs::named("colour"),
              (std::vector<OutputCall>{{"colour", 1, {0, 0, 0}}, {"colour", 0, {255, 255, 255}}}));
    // Two inverse changes and two switches of the display have been made by now, and the
    // background is set four times in all.
    EXPECT_EQ(Outputs::named("sheet background").size(), 4u);
}

TEST_F(ParameterActionsTest, MessageSettingsSetTheNoticesDisplayTimesAndWhetherTheyShowAndBeep) {
    inStartedActions([&] {
        set(PAR_USER_WARNING, 1);
        set(PAR_COMPONENT_FAILURE_MESSAGES, 1);
        // The two messages are switched on before this point, so the lists below cover three
        // settings: duration 4, duration 5 and the user warning off.
        Outputs::calls.clear();
        set(PAR_MESSAGE_DURATION, 4);
        set(PAR_MESSAGE_DURATION, 5);
        set(PAR_USER_WARNING, 0);
    });
    const std::vector<OutputCall> shown{{"notice behaviour", -2, {1, 0x0C, 0}},
                                        {"notice behaviour", -2, {3, 0x0C, 0}},
                                        {"notice behaviour", -2, {4, 0x0C, 0}},
                                        {"notice behaviour", -2, {0, 0x0C, 0}}};
    const std::vector<OutputCall> times = Outputs::named("notice times");
    // Each of the three settings produces two time changes and four behaviour changes, which gives
    // the 6 here and the 12 further down.
    ASSERT_EQ(times.size(), 6u);
    // The mask names the time that is changed: 4 goes with the third time and 2 with the second,
    // while the others are sent as 0. Duration 4 becomes 500 and duration 5 becomes 0xFFFF.
    EXPECT_EQ(times[0].values, (std::vector<int>{4, 0, 0, 500}));
    EXPECT_EQ(times[1].values, (std::vector<int>{2, 0, 500, 0}));
    EXPECT_EQ(times[2].values, (std::vector<int>{4, 0, 0, 0xFFFF}));
    // With the user warning off, the third time drops to 1, but the second keeps the 0xFFFF of
    // duration 5.
    EXPECT_EQ(times[4].values, (std::vector<int>{4, 0, 0, 1}));
    EXPECT_EQ(times[5].values, (std::vector<int>{2, 0, 0xFFFF, 0}));
    const std::vector<OutputCall> behaviours = Outputs::named("notice behaviour");
    ASSERT_EQ(behaviours.size(), 12u);
    EXPECT_EQ(std::vector<OutputCall>(behaviours.begin(), behaviours.begin() + 4), shown);
    // The last four calls belong to the user warning going off. For the notices 1, 3 and 4 the
    // bits 0x0C move from the set to the clear field; notice 0 keeps them, as the component
    // failure messages are still on.
    EXPECT_EQ(std::vector<OutputCall>(behaviours.begin() + 8, behaviours.end()),
              (std::vector<OutputCall>{{"notice behaviour", -2, {1, 0, 0x0C}},
                                       {"notice behaviour", -2, {3, 0, 0x0C}},
                                       {"notice behaviour", -2, {4, 0, 0x0C}},
                                       {"notice behaviour", -2, {0, 0x0C, 0}}}));
}

TEST_F(ParameterActionsTest, DerivedReceiverValuesAreWrittenToTheStore) {
    // Squelch open: level and threshold in dBuV.
    const std::vector<std::array<std::int16_t, 2>> squelch{{30, 30}, {29, 30}};
    // Attenuator active: OFF, ON, AUTO.
    const std::vector<std::int16_t> attenuator{0, 1, 2};
    // Test result: point, minimum, maximum; with crossed limits the maximum wins.
    const std::vector<std::array<std::int16_t, 3>> test{{7, 5, 10}, {4, 5, 10}, {11, 5, 10}, {7, 10, 5}};
    std::vector<std::int16_t> open;
    std::vector<std::int16_t> active;
    std::vector<std::int16_t> results;
    inStartedActions([&] {
        // Equality opens the squelch: level 30 against threshold 30 gives 1, level 29 gives 0.
        for (const auto& [level, threshold] : squelch) {
            set(PAR_LEVEL, level, kDbMicrovolt);
            set(PAR_SQUELCH_THRESHOLD, threshold, kDbMicrovolt);
            // The action is called directly, with no parameter as its instance, so what it writes
            // does not depend on which parameter it is registered on.
            EXPECT_EQ(extension_actionSetBandwidthSquelch(kernel::kNone, kernel::kNoArgument), kDone);
            open.push_back(Store::values[{PAR_SQUELCH_OPEN, 0}]);
        }
        // ON alone makes the attenuator active here; AUTO gives 0, the same as OFF.
        for (const std::int16_t setting : attenuator) {
            set(PAR_ATTENUATOR, setting);
            EXPECT_EQ(extension_actionAttSelect(kernel::kNone, kernel::kNoArgument), kDone);
            active.push_back(Store::values[{PAR_ATTENUATOR_ACTIVE, 0}]);
        }
        // 0 means inside the limits, 1 below the minimum and 2 above the maximum. With the limits
        // 10 and 5 the point 7 is both below and above, and the result 2 shows that the maximum
        // decides.
        for (const auto& [point, minimum, maximum] : test) {
            Store::values[{PAR_TEST_POINT, 0}] = point;
            Store::values[{PAR_TEST_LIMITS, 0}] = minimum;
            Store::values[{PAR_TEST_LIMITS, 1}] = maximum;
            EXPECT_EQ(extension_actionTestPower(kernel::kNone, kernel::kNoArgument), kDone);
            results.push_back(Store::values[{PAR_TEST_RESULT, 0}]);
        }
    });
    EXPECT_EQ(open, (std::vector<std::int16_t>{1, 0}));
    EXPECT_EQ(active, (std::vector<std::int16_t>{0, 1, 0}));
    EXPECT_EQ(results, (std::vector<std::int16_t>{0, 1, 2, 2}));
    // Squelch and attenuator stored and reported, the test result saved too.
    std::vector<std::pair<std::int16_t, std::uint8_t>> expectedChanges;
    // The list is built in the order of the three loops above, two, three and four entries.
    for (std::size_t i = 0; i < squelch.size(); ++i) expectedChanges.emplace_back(PAR_SQUELCH_OPEN, 0x0D);
    for (std::size_t i = 0; i < attenuator.size(); ++i) expectedChanges.emplace_back(PAR_ATTENUATOR_ACTIVE, 0x0D);
    for (std::size_t i = 0; i < test.size(); ++i) expectedChanges.emplace_back(PAR_TEST_RESULT, 0x0F);
    // The comparison is exact, so placing the level, the threshold or the attenuator must not
    // cause a store change of its own beside the one from the action call.
    EXPECT_EQ(Store::changes, expectedChanges);
}

TEST_F(ParameterActionsTest, TheMarkerColumnIsTheFrequencysPlaceInTheScanSpan) {
    // The graph has the columns 0 to 189, so a span of 189 kHz puts one kilohertz on one column:
    // 150 in 100..289 lies 50 above the start and gets column 50. A span of zero has no scale to
    // divide by; start and stop both at 100 give the middle, 95, whatever the frequency is.
    struct Case {
        double start;
        double stop;
        double frequency;
        std::int32_t column;
    };
    // Far outside the span the column is held just outside the graph: 16
    // bits of 65636 or of -65436 would be column 100, inside it.
    const std::vector<Case> cases{{100, 100, 300, 95}, {100, 289, 289, 189}, {100, 289, 100, 0},
                                  {100, 289, 150, 50}, {0, 189, 65636, 190}, {65536, 65725, 100, -1}};
    inStartedActions([&] {
        for (const Case& c : cases) {
            set(PAR_DSCAN_START, c.start, kKilohertz);
            set(PAR_DSCAN_STOP, c.stop, kKilohertz);
            set(PAR_FREQUENCY, c.frequency, kKilohertz);
            EXPECT_EQ(extension_actionRfPanFreqLimit(kernel::kNone, kernel::kNoArgument), kDone);
            EXPECT_EQ(value(PAR_DSCAN_MARKER_COLUMN), c.column) << c.start << ".." << c.stop << " at " << c.frequency;
        }
    });
}

TEST_F(ParameterActionsTest, TheMarkerBoxFollowsTheColumnAndHidesOutsideTheGraph) {
    struct Case {
        Instance field;
        double column;
        std::int32_t shown;
        std::vector<OutputCall> calls;
    };
    // Column 190 is just outside the graph and is shown as 189, -3 as 0, both with the box hidden;
    // 189 itself is still inside. Window 5 follows column 131 at 131 + 6 = 137, but at 132 it
    // jumps to 71, on the other side of the marker. Window 4 likewise stands right of column 143,
    // at 149, and left of column 189, at 140.
    const std::vector<Case> cases{
        {167, 190, 189, {{"window hidden", 4, {}}, {"field hidden", 167, {3}}}},
        {167, -3, 0, {{"window hidden", 4, {}}, {"field hidden", 167, {3}}}},
        {167, 189, 189, {{"window moved", 4, {140, 45}}, {"window active", 4, {}}, {"field shown", 167, {3}}}},
        {167, 143, 143, {{"window moved", 4, {149, 45}}, {"window active", 4, {}}, {"field shown", 167, {3}}}},
        {168, 131, 131, {{"window moved", 5, {137, 45}}, {"window active", 5, {}}, {"field shown", 168, {3}}}},
        {168, 132, 132, {{"window moved", 5, {71, 45}}, {"window active", 5, {}}, {"field shown", 168, {3}}}},
    };
    inStartedActions([&] {
        for (const Case& c : cases) {
            // Control 0 attaches the marker action for this field and control 1 at the end of the
            // loop detaches it. Without the pair, the action of an earlier case would still run
            // and add its own window calls to the next case.
            screens::ControlArgument attach = control(0);
            ASSERT_EQ(extension_controlRfPanMarker(c.field, argumentOf(&attach)), kDone);
            // Calls made by the attaching itself do not belong to the expected lists.
            Outputs::calls.clear();
            set(PAR_DSCAN_MARKER_COLUMN, c.column);
            // The list is compared in order: the window is moved before it becomes active, and it
            // is hidden before its field is.
            EXPECT_EQ(Outputs::calls, c.calls) << "column " << c.column;
            EXPECT_EQ(value(238), c.shown) << "column " << c.column;
            screens::ControlArgument detach = control(1);
            ASSERT_EQ(extension_controlRfPanMarker(c.field, argumentOf(&detach)), kDone);
        }
        // Every case has detached its action by now, so a column inside the graph must cause no
        // output call at all.
        Outputs::calls.clear();
        set(PAR_DSCAN_MARKER_COLUMN, 50);
        EXPECT_TRUE(Outputs::calls.empty()) << "the detached marker action still runs";
    });
}

TEST_F(ParameterActionsTest, TheKnobGoesToTheSquelchThresholdOnlyWhileSquelchIsOn) {
    struct Case {
        std::int16_t squelch;
        std::uint8_t code;
        Result result;
        std::int16_t target;
        std::int32_t shown;
    };
    // The cases build on each other. The first hands the knob to the threshold, and the second
    // must take it away again because the squelch is off. The last, with an unknown control,
    // expects the target and the indicator just as the release in the third case left them.
    const std::vector<Case> cases{{1, 0, kDone, PAR_SQUELCH_THRESHOLD, 2},
                                  {0, 0, kDone, kernel::kNone, 0},
                                  {1, 1, kDone, kernel::kNone, 0},
                                  {1, 2, ExtensionCode::badControl, kernel::kNone, 0}};
    inStartedActions([&] {
        for (const Case& c : cases) {
            set(PAR_SQUELCH_STATE, c.squelch);
            screens::ControlArgument argument = control(c.code);
            EXPECT_EQ(extension_prepareRfPan(0, argumentOf(&argument)), c.result);
            EXPECT_EQ(extensionState().varPotTarget, c.target) << int{c.squelch} << " control " << int{c.code};
            EXPECT_EQ(value(242), c.shown);
        }
    });
}

TEST_F(ParameterActionsTest, TheKnobLockedIndicatorStaysASecondAfterTheLastCallAndGoesAtShutdown) {
    inFrameworkProcess([&] {
        // Instance 0 asks for the indicator. The first call builds field 47 and sets a timer, the
        // second finds it running and merely resets that timer.
        EXPECT_EQ(extension_setFldLockedRollkey(0, kernel::kNoArgument), kDone);
        EXPECT_EQ(extension_setFldLockedRollkey(0, kernel::kNoArgument), kDone);
        EXPECT_EQ(extensionState().lockedIndicatorTimer, 1);
        // The call with instance 47, the number of the indicator's field, ends it: the field is
        // removed and no timer removal is recorded.
        EXPECT_EQ(extension_setFldLockedRollkey(47, kernel::kNoArgument), kDone);
        EXPECT_EQ(extensionState().lockedIndicatorTimer, 0);
        EXPECT_EQ(stopLockedIndicator(), kDone) << "nothing to stop";
        EXPECT_EQ(extension_setFldLockedRollkey(0, kernel::kNoArgument), kDone);
        // Stopping from outside comes before the timer has run out, so the timer is removed as
        // well, and before the field.
        EXPECT_EQ(stopLockedIndicator(), kDone);
        EXPECT_EQ(extensionState().lockedIndicatorTimer, 0);
        // When the field cannot be built, its error is returned and no timer is set; the timer
        // flag stays 0, so a later call would start afresh instead of resetting a timer that does
        // not exist.
        Outputs::constructResult = 3406;
        EXPECT_EQ(extension_setFldLockedRollkey(0, kernel::kNoArgument), 3406);
        EXPECT_EQ(extensionState().lockedIndicatorTimer, 0);
    });
    EXPECT_EQ(Outputs::calls, (std::vector<OutputCall>{{"field built", 47, {}},
                                                       {"timer set", 0, {100, 8}},
                                                       {"timer reset", 0, {}},
                                                       {"field removed", 47, {3}},
                                                       {"field built", 47, {}},
                                                       {"timer set", 0, {100, 8}},
                                                       {"timer removed", -256, {}},
                                                       {"field removed", 47, {3}},
                                                       {"field built", 47, {}}}));
}

TEST_F(ParameterActionsTest, ATraceTextTooLongIsCutAndAnyOtherStripFailureIsReturned) {
    std::vector<Result> results;
    inStartedActions([&] {
        // 2270 is the one failure treated as success, because the text has then merely been cut;
        // the neighbouring code 2269 has to come back unchanged.
        for (const Result strip : {kDone, Result{2270}, Result{2269}}) {
            Outputs::stripResult = strip;
            results.push_back(extension_actionProtocol(kernel::kNone, kernel::kNoArgument));
        }
    });
    EXPECT_EQ(results, (std::vector<Result>{kDone, kDone, 2269}));
}

}  // namespace parameter_actions_test
}  // namespace
