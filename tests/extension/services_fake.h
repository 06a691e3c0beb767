/*
 * Static functions record each call's arguments in the static members of FakeServices and answer
 * from settings held there too, so a test sets up and inspects them without an object. table()
 * starts from the standard services and swaps in these functions. What placeUpdate writes into the
 * map values is what getValue returns, while changeStored and getStored share the separate map
 * stored. ExtensionServicesTest clears the shared state and installs the table before each test,
 * so a test makes its own settings after SetUp has run.
 */
#pragma once
// Recording stand-ins for the modules behind the Extension's value
// operations: a parameter store of 16-bit elements whose check decides at
// once, later or fails, and the notices reduced to the user errors asked
// for.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "extension/core/services.h"
#include "input/notice/notice.h"
#include "kernel/core/dispatcher_loop.h"
#include "kernel/machines/automaton.h"
#include "kernel/sequences/screen_parameter_reader.h"
#include "paramdb/protection/protection_orders.h"
#include "paramdb/screen_parameters/parameter.h"
#include "paramdb/store/userbase.h"
#include "paramdb/units/unit.h"
#include "paramdb/units/unit_neighbour_modules.h"
#include "screens/navigation/operation_argument.h"
#include "kernel/sequences/stored_answer_address.h"
#include "tests/kernel/framework_fixture.h"

namespace extension::testing {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

// atOnce has check() fill in the outcome before it returns. later returns kAnswerFollows with the
// order still undecided, so the test has to call decide() itself. fails returns an error code and
// leaves the outcome fields untouched.
enum class CheckMode { atOnce, later, fails };

struct Placed {
    std::int16_t parameter;
    std::uint16_t element;
    std::int16_t value;  // the first 16 bits of the value
    std::uint8_t attribute;
    std::uint8_t valueType;
    std::int16_t unit;
    // Lets a test compare whole entries, or the whole vector placed, with the expected ones in a
    // single assertion.
    bool operator==(const Placed&) const = default;
};

// transfer() sends no answer of its own. The address and mode are kept so that a test can see
// where the answer was meant to go.
struct Transferred {
    std::int16_t parameter;
    std::uint16_t element;
    kernel::AnswerAddress answer;
    std::uint8_t answerMode;
};

struct Checked {
    std::int16_t parameter;
    std::uint16_t element;
    std::int16_t value;
    // For a 32-bit proposal this is its second half; for a 16-bit one it is whatever follows in
    // the caller's buffer.
    std::int16_t nextWord;  // the word after the value
    // Points at the caller's own order, not a copy, so that decide() can complete it afterwards.
    // It may be used only as long as the caller keeps that order alive.
    paramdb::ParameterCheckOrder* order;
};

struct FakeServices {
    static inline CheckMode checkMode = CheckMode::atOnce;
    // The verdict for a proposal that has no entry in verdictOf.
    static inline std::int16_t verdict = 0;
    // Proposals refused with a verdict of their own, by value.
    static inline std::map<std::int16_t, std::int16_t> verdictOf;
    // Returned after the call has been recorded, so a transfer made to fail still appears in
    // transfers.
    static inline Result transferResult = kernel::kDone;
    static inline int exits = 0;
    // Keyed by parameter and element. Reading a key nobody has set yields 0 and adds it to the
    // map.
    static inline std::map<std::pair<std::int16_t, std::uint16_t>, std::int16_t> values;
    static inline std::vector<Placed> placed;
    static inline std::vector<Transferred> transfers;
    static inline std::vector<Checked> checks;
    static inline std::vector<std::int16_t> shown;
    static inline std::vector<std::int16_t> closed;
    static inline std::vector<std::int16_t> convertedUnits;
    // Stored receiver values: (parameter, element) -> value, and the change
    // flags of each change.
    static inline std::map<std::pair<std::int16_t, std::uint16_t>, std::int16_t> stored;
    static inline std::vector<std::uint8_t> changeFlags;
    // The menus taken down; every other menu is built. A choice list's
    // menu (9 to 13) puts up key page 21 to 25.
    static constexpr std::int16_t kFirstList = 9;
    static constexpr std::int16_t kFirstListPage = 21;
    static inline std::set<Instance> takenDown;

    // The members are static and outlive a test, so a setting or recording added to this struct
    // must be reset here as well, or it leaks into the next test.
    static void reset() {
        checkMode = CheckMode::atOnce;
        verdict = 0;
        verdictOf.clear();
        transferResult = kernel::kDone;
        exits = 0;
        values.clear();
        placed.clear();
        transfers.clear();
        checks.clear();
        shown.clear();
        closed.clear();
        convertedUnits.clear();
        stored.clear();
        changeFlags.clear();
        takenDown.clear();
    }

    static Result check(Instance p, Argument argument) {
        auto& order = kernel::recordAt<paramdb::ParameterCheckOrder>(argument);
        std::int16_t words[2]{};
        // Every proposal the Extension makes sits in a buffer of 8 bytes at least.
        std::memcpy(words, order.value, sizeof words);
        // Recorded before the mode is looked at, so checks also lists the proposals that fail or
        // are still waiting for a decision.
        checks.push_back({static_cast<std::int16_t>(p), order.element, words[0], words[1], &order});
        if (checkMode == CheckMode::fails) return 1138;
        if (checkMode == CheckMode::later) return kernel::kAnswerFollows;
        decide(order);
        return kernel::kHandedBack;
    }
    // Writes the outcome the way a deciding rule does.
    static void decide(paramdb::ParameterCheckOrder& order) {
        std::int16_t proposed = 0;
        std::memcpy(&proposed, order.value, sizeof proposed);
        // Looks the proposal up by its first 16 bits. With verdictOf = {{5, 2}} and verdict = 0, a
        // proposal of 5 gets verdict 2 and a proposal of 6 gets 0.
        const auto own = verdictOf.find(proposed);
        order.verdict = own != verdictOf.end() ? own->second : verdict;
        order.resultValueType = order.valueType;
        order.resultUnit = order.unit;
        order.resultElement = order.element;
        // The result is the proposal unchanged, with its unit, type and element. length counts
        // bytes here, so it must fit both the proposal's buffer and resultValue.
        std::memcpy(order.resultValue.data(), order.value, order.length);
    }
    static Result placeUpdate(Instance p, Argument argument) {
        const auto& access = kernel::recordAt<const paramdb::ParameterPlaceAccess>(argument);
        std::int16_t value = 0;
        std::memcpy(&value, access.value, sizeof value);
        placed.push_back({static_cast<std::int16_t>(p), access.element, value, access.attribute, access.valueType,
                          access.unit});
        // Makes the new value visible to later getValue calls. Placing the same element twice
        // keeps two entries in placed but just the last value here.
        values[{static_cast<std::int16_t>(p), access.element}] = value;
        return kernel::kDone;
    }
    static Result transfer(Instance p, Argument argument) {
        const auto& order = kernel::recordAt<const paramdb::ParameterTransferOrder>(argument);
        transfers.push_back({static_cast<std::int16_t>(p), order.first, order.answerAddress, order.answerMode});
        return transferResult;
    }
    static Result getValue(Instance p, Argument argument) {
        auto& read = kernel::recordAt<kernel::ParameterReadAccess>(argument);
        const std::int16_t value = values[{static_cast<std::int16_t>(p), read.element}];
        // Writes two bytes whatever the caller asked for, so the read buffer must hold at least a
        // 16-bit element.
        std::memcpy(read.buffer, &value, sizeof value);
        return kernel::kDone;
    }
    static Result show(Instance, Argument argument) {
        shown.push_back(kernel::recordAt<const kernel::UserErrorRequest>(argument).userError);
        return kernel::kDone;
    }
    static Result close(Instance, Argument argument) {
        closed.push_back(kernel::recordAt<const input::NoticeCloseRequest>(argument).userError);
        return kernel::kDone;
    }
    static Result exitLoop(Instance, Argument) {
        ++exits;
        return kernel::kDone;
    }
    // Hz, kHz and MHz (units 10, 11, 12) only.
    static Result convert(Instance from, Argument argument) {
        auto& c = kernel::recordAt<paramdb::UnitConversion>(argument);
        convertedUnits.push_back(c.targetUnit);
        double v = *static_cast<const double*>(c.input);
        // Going down the units multiplies by 1000 per step and going up divides. From 12 to 10,
        // 1.5 becomes 1500000; from 10 to 12, 2500000 becomes 2.5. With equal units neither loop
        // runs and the value passes through.
        for (int u = from; u > c.targetUnit; --u) v *= 1000;
        for (int u = from; u < c.targetUnit; ++u) v /= 1000;
        *static_cast<double*>(c.output) = v;
        c.status = 1;
        return kernel::kDone;
    }

    static Result getStored(Instance p, Argument argument) {
        auto& d = kernel::recordAt<paramdb::ValueDescriptor>(argument);
        const std::int16_t value = stored[{static_cast<std::int16_t>(p), d.first}];
        std::memcpy(d.values, &value, sizeof value);
        return kernel::kDone;
    }
    static Result changeStored(Instance p, Argument argument) {
        const auto& d = kernel::recordAt<const paramdb::ValueDescriptor>(argument);
        // Takes over one 16-bit element per call, creating the entry if it is new; the flags go to
        // changeFlags in call order.
        std::memcpy(&stored[{static_cast<std::int16_t>(p), d.first}], d.values, sizeof(std::int16_t));
        changeFlags.push_back(d.flags);
        return kernel::kDone;
    }

    static ExtensionServices table() {
        // Starting from the standard table keeps the services that are not replaced below at their
        // normal behaviour.
        ExtensionServices services = extension_standardServices();
        services.check = check;
        services.placeUpdate = placeUpdate;
        services.transfer = transfer;
        services.getValue = getValue;
        services.showUserError = show;
        services.closeUserError = close;
        services.exitLoop = exitLoop;
        services.convertUnit = convert;
        services.getStored = getStored;
        services.changeStored = changeStored;
        services.menuBuilt = [](Instance menu) { return !takenDown.contains(menu); };
        // Menu 11 gives 11 + 21 - 9 = 23. The range is not checked, so a menu outside 9 to 13 gets
        // a page by the same sum.
        services.menuKeyPage = [](Instance menu) { return static_cast<std::int16_t>(menu + kFirstListPage - kFirstList); };
        return services;
    }
};

// The argument block a softkey or a stored sequence hands a method: `word`
// first, nobody answered.
inline screens::OperationArgumentBytes operationBlock(std::int16_t word) {
    return screens::writeOperationArgument(
        {word, kernel::kNone, 0, 0, kernel::storedAnswerAddress(kernel::kStoredNobodyAnswered, kernel::kNotAModule, 0, 0),
         0});
}

// Runs in a framework process on the kernel stand-in: the hold on key input
// is the dispatcher's own.
class ExtensionServicesTest : public kernel::testing::FrameworkTest {
protected:
    // The state is cleared before the table is installed, so the Extension never meets settings
    // left by the previous test through these services.
    void SetUp() override {
        FrameworkTest::SetUp();
        FakeServices::reset();
        extension_useServices(FakeServices::table());
    }
    // The chosen table stays in force beyond the test, so the standard one is put back for tests
    // that do not use the fakes.
    void TearDown() override { extension_useServices(extension_standardServices()); }
    void inFramework(const std::function<void()>& body) {
        inStartedFrameworkProcess([] {}, body);
    }
    // How many holds keep key input back.
    static int held() { return kernel::dispatcher_disableCount(kernel::kSpecialInstance); }
};

}  // namespace extension::testing
