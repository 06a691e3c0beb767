// The warning before edited remote-control settings are applied, on the
// Parameter module: the edited copies (screen parameters 253 to 265) and
// the stored settings are real parameters; the transfers and the menu
// orders are recorded.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extension/core/state.h"
#include "extension/remote_settings/apply_warning.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "paramdb/units/unit_neighbour_modules.h"
#include "screens/navigation/operation_argument.h"
#include "tests/extension/services_fake.h"
#include "tests/extension/store_fixture.h"

namespace extension {
namespace {
namespace apply_warning_test {

using namespace kernel;

constexpr std::int16_t kWarningMenu = 57;
// kLeave and kApplyKey are controls for startWarning, kDiscard and kApply are answers for
// answerWarning; the two zeros therefore never meet in one method.
constexpr std::int16_t kLeave = 0;
constexpr std::int16_t kApplyKey = -6;
constexpr std::int16_t kDiscard = 0;
constexpr std::int16_t kApply = 1;

// One recorded transfer: the parameter, its first element and the number of elements, so
// {PAR_LAN_GATEWAY, 0, 4} is the whole address.
struct Transfer {
    std::int16_t parameter;
    std::uint16_t first;
    std::uint16_t count;
    bool operator==(const Transfer&) const = default;
};

struct MenuOrder {
    const char* what;
    Instance menu;
    std::int16_t kind;
    // Compares the text of what; a defaulted comparison would compare the pointers, and equal
    // literals need not share an address.
    bool operator==(const MenuOrder& other) const {
        return std::string(what) == other.what && menu == other.menu && kind == other.kind;
    }
};

// Stands in for the transfer and menu services. The functions are static so that they can be
// assigned to the service table, and their lists are therefore shared by all tests and must be
// reset between them.
struct Recorded {
    static inline std::vector<Transfer> transfers;
    static inline std::vector<MenuOrder> menus;

    static void reset() {
        transfers.clear();
        menus.clear();
    }
    static Result transfer(Instance parameter, Argument argument) {
        const auto& order = recordAt<const paramdb::ParameterTransferOrder>(argument);
        transfers.push_back({static_cast<std::int16_t>(parameter), order.first, order.count});
        return kDone;
    }
    static std::int16_t kindOf(Argument argument) { return screens::readOperationArgument(argument).operationWord; }
    static Result order(Instance menu, Argument argument) {
        menus.push_back({"order", menu, kindOf(argument)});
        // Reports that an answer is still to come, though none is sent from here; the tests supply
        // it themselves through answerWarning.
        return kAnswerFollows;
    }
    static Result stop(Instance menu, Argument argument) {
        menus.push_back({"stop", menu, kindOf(argument)});
        return kDone;
    }
    static Result up(Instance menu, Argument argument) {
        menus.push_back({"up", menu, kindOf(argument)});
        return kDone;
    }
};

// The kind is -6 even when the warning was started by kLeave, so it does not tell which control
// opened it.
const MenuOrder kWarningOpened{"order", kWarningMenu, -6};
const MenuOrder kWarningClosed{"stop", kWarningMenu, -6};
const MenuOrder kMenuLeft{"up", kNone, -24};

class ApplyWarningTest : public extension::testing::ExtensionStoreTest {
protected:
    // Clears the shared lists as well as installing the recorders, so a test does not begin with
    // the records of an earlier one.
    void recordServices(ExtensionServices& services) override {
        Recorded::reset();
        services.transfer = Recorded::transfer;
        services.orderMenu = Recorded::order;
        services.stopMenu = Recorded::stop;
        services.menuUp = Recorded::up;
    }

    // Writes the values one element at a time from element 0. Results below 100 count as success.
    // A failed assertion leaves only this helper, not the test that called it.
    static void place(std::int16_t parameter, std::vector<std::int16_t> values) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            paramdb::ParameterPlaceAccess access{paramdb::testing::kInt16, kNone, 0, static_cast<std::uint16_t>(i),
                                                 &values[i], 2, 0};
            ASSERT_LT(paramdb::parameter_place_update(parameter, argumentOf(&access)), 100) << parameter;
        }
    }
    // Reads element by element, as place writes. The vector starts at zero and a failed read does
    // not stop the loop, so a zero in the result may come with a reported failure.
    static std::vector<std::int16_t> valuesOf(std::int16_t parameter, std::size_t count) {
        std::vector<std::int16_t> values(count);
        for (std::size_t i = 0; i < count; ++i) {
            ParameterReadAccess read{paramdb::testing::kInt16, kNone, static_cast<std::uint16_t>(i), 2, 0, 0, 0,
                                     &values[i]};
            EXPECT_LT(paramdb::parameter_getValue(parameter, argumentOf(&read)), 100);
        }
        return values;
    }

    // A LAN instrument whose stored settings and edited copies agree.
    static void lanSettings() {
        // Clearing the records here lets one test set up twice and look at each part alone.
        Recorded::reset();
        // The third element selects the interface; 4 is the LAN, as in the table of cases further
        // down.
        place(PAR_EQUIPMENT_FLAGS, {0, 0, 4});
        for (const auto& [edited, stored] : {std::pair{262, PAR_LAN_ADDRESS}, {264, PAR_LAN_SUBNET_MASK},
                                             {265, PAR_LAN_GATEWAY}}) {
            place(static_cast<std::int16_t>(edited), {192, 168, 0, 1});
            place(stored, {192, 168, 0, 1});
        }
        // The port has a single element, so it stays outside the loop over the four-element
        // addresses.
        place(263, {5555});
        place(PAR_LAN_PORT, {5555});
    }

    // Wraps the control in an operation block, the form in which the extension receives it. The
    // result is kAnswerFollows when the warning was opened and kDone when there was nothing to
    // ask.
    static Result startWarning(std::int16_t control) {
        screens::OperationArgumentBytes block = testing::operationBlock(control);
        return extension_startApplyWarning(kSpecialInstance, argumentOf(block.data()));
    }
    // Plays the part of the warning menu's answer and so belongs after a startWarning that
    // returned kAnswerFollows.
    static Result answerWarning(std::int16_t answer) {
        screens::OperationArgumentBytes block = testing::operationBlock(answer);
        return extension_stopApplyWarning(kSpecialInstance, argumentOf(block.data()));
    }
};

TEST_F(ApplyWarningTest, ApplyingCopiesAndTransfersOnlyTheChangedSetting) {
    inInterface([&] {
        lanSettings();
        // Only the gateway's copy now differs from its stored setting; address, mask and port
        // still agree and must not show up among the transfers.
        place(265, {10, 0, 0, 1});
        EXPECT_EQ(startWarning(kLeave), kAnswerFollows);
        EXPECT_EQ(Recorded::menus, std::vector<MenuOrder>{kWarningOpened});
        EXPECT_EQ(answerWarning(kApply), kDone);
        EXPECT_EQ(valuesOf(PAR_LAN_GATEWAY, 4), (std::vector<std::int16_t>{10, 0, 0, 1}));
        EXPECT_EQ(valuesOf(PAR_UDP_TRACE_SPARE, 1), std::vector<std::int16_t>{1});
        // The changed setting is transferred between two transfers of PAR_UDP_TRACE_SPARE, whose
        // stored value is 1 at the end. The order matters, since the vectors are compared element
        // by element.
        EXPECT_EQ(Recorded::transfers, (std::vector<Transfer>{
                                           {PAR_UDP_TRACE_SPARE, 0, 1}, {PAR_LAN_GATEWAY, 0, 4},
                                           {PAR_UDP_TRACE_SPARE, 0, 1}}));
        // The warning was started by leaving, so after it closes the menu below is left as well.
        EXPECT_EQ(Recorded::menus, (std::vector<MenuOrder>{kWarningOpened, kWarningClosed, kMenuLeft}));
    });
}

TEST_F(ApplyWarningTest, DiscardingLeavesStoredSettingsAndCopiesAsTheyWere) {
    inInterface([&] {
        lanSettings();
        place(263, {6000});
        EXPECT_EQ(startWarning(kLeave), kAnswerFollows);
        EXPECT_EQ(answerWarning(kDiscard), kDone);
        EXPECT_EQ(valuesOf(PAR_LAN_PORT, 1), std::vector<std::int16_t>{5555});
        // The edit survives a discard: the copy keeps 6000 while the stored port keeps 5555.
        EXPECT_EQ(valuesOf(263, 1), std::vector<std::int16_t>{6000});
        // Not even PAR_UDP_TRACE_SPARE is transferred, so a discard differs from applying with no
        // changes.
        EXPECT_TRUE(Recorded::transfers.empty());
        EXPECT_EQ(Recorded::menus, (std::vector<MenuOrder>{kWarningOpened, kWarningClosed, kMenuLeft}));
    });
}

TEST_F(ApplyWarningTest, LeavingWithoutChangesGoesUpAtOnceButApplyAlwaysAsks) {
    inInterface([&] {
        lanSettings();
        // With copies and stored settings equal, leaving opens no warning and goes straight up,
        // hence kDone.
        EXPECT_EQ(startWarning(kLeave), kDone);
        EXPECT_EQ(Recorded::menus, std::vector<MenuOrder>{kMenuLeft});

        lanSettings();
        // The apply key asks even though nothing differs.
        EXPECT_EQ(startWarning(kApplyKey), kAnswerFollows);
        EXPECT_EQ(answerWarning(kApply), kDone);
        // With no changed setting, just the two enclosing transfers remain.
        EXPECT_EQ(Recorded::transfers, (std::vector<Transfer>{{PAR_UDP_TRACE_SPARE, 0, 1},
                                                              {PAR_UDP_TRACE_SPARE, 0, 1}}));
        EXPECT_EQ(Recorded::menus, (std::vector<MenuOrder>{kWarningOpened, kWarningClosed}))
            << "the menu of the copies stays after an asked-for apply";
    });
}

// The interface and the serial mode choose which copies count.
TEST_F(ApplyWarningTest, TheInstrumentsInterfaceChoosesTheSettingsCompared) {
    // One instrument setup with a single edited copy that differs; asks tells whether that copy
    // belongs to the settings compared for this interface and serial mode.
    struct Case {
        const char* what;
        std::int16_t interface;
        std::int16_t serialMode;
        std::int16_t changedCopy;
        bool asks;
    };
    // The serial mode matters for interface 1 only: with mode 1 there, copy 254 is ignored, while
    // interface 2 compares it in the same mode. An interface outside 1 to 4 compares nothing and
    // leaves at once.
    const std::vector<Case> cases{
        {"RS 232 PPP, baud rate", 1, 1, 253, true},
        {"RS 232 PPP, data bits", 1, 1, 254, false},
        {"RS 232 standard, handshake", 1, 0, 257, true},
        {"RS 422 in PPP mode counts as standard", 2, 1, 254, true},
        {"RS 422, PPP port", 2, 1, 259, false},
        {"IEC bus, address", 3, 0, 260, true},
        {"LAN, port", 4, 0, 263, true},
        {"no known interface", 5, 0, 263, false},
    };
    inInterface([&] {
        for (const Case& c : cases) {
            Recorded::reset();
            place(PAR_EQUIPMENT_FLAGS, {0, 0, c.interface});
            place(PAR_SERIAL_MODE, {c.serialMode});
            for (std::int16_t copy = 253; copy <= 265; ++copy) {
                // These four copies have four elements and the others one; a shorter list would
                // leave old values in the remaining elements.
                const std::size_t count = copy == 258 || copy == 262 || copy == 264 || copy == 265 ? 4 : 1;
                // The comparison becomes 1 for the changed copy and 0 for the others. As the
                // stored settings are all set to 0 below, exactly one copy differs.
                place(copy, std::vector<std::int16_t>(count, static_cast<std::int16_t>(copy == c.changedCopy)));
            }
            for (const std::int16_t stored : {PAR_SERIAL_BAUD, PAR_SERIAL_BITS, PAR_SERIAL_STOP_BITS,
                                              PAR_SERIAL_PARITY, PAR_SERIAL_HANDSHAKE, PAR_PPP_PORT, PAR_IEC_ADDRESS,
                                              PAR_IEC_MODE, PAR_LAN_PORT}) {
                place(stored, {0});
            }
            for (const std::int16_t stored : {PAR_PPP_ADDRESS, PAR_LAN_ADDRESS, PAR_LAN_SUBNET_MASK, PAR_LAN_GATEWAY}) {
                place(stored, {0, 0, 0, 0});
            }
            // The result is not looked at; the recorded menu order alone shows whether the warning
            // opened or the menu was left.
            startWarning(kLeave);
            EXPECT_EQ(Recorded::menus, std::vector<MenuOrder>{c.asks ? kWarningOpened : kMenuLeft}) << c.what;
        }
    });
}

TEST_F(ApplyWarningTest, FiveOrMoreElementsAreRefused) {
    inInterface([&] {
        // Four elements are the limit: a count of 5 is refused by both the comparison and the
        // copy.
        EXPECT_EQ(extension_compareSettings(262, PAR_LAN_ADDRESS, 0, 5), ApplyCode::tooManyElements);
        EXPECT_EQ(extension_copySettings(262, PAR_LAN_ADDRESS, 0, 5), ApplyCode::tooManyElements);
        // Comparing a parameter with itself must find no difference whatever it holds, so this
        // shows that a count of 4 is accepted without any values being placed first.
        EXPECT_EQ(extension_compareSettings(262, 262, 0, 4), kDone);
    });
}

}  // namespace apply_warning_test
}  // namespace
}  // namespace extension
