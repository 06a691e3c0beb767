// A typed value against its limits: corrected to the nearer limit, marked
// as a special value where the grouping says so, converted into the
// parameter's unit and checked with key input held.

#include <cmath>
#include <cstring>
#include <limits>

#include "extension/core/entry_checks.h"
#include "extension/core/popup_value.h"
#include "extension/core/state.h"
#include "extension/extension.h"
#include "kernel/calculation/calculation.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "tests/extension/services_fake.h"

namespace extension {
namespace {

using kernel::argumentOf;
using kernel::kDone;
using kernel::Result;
using testing::CheckMode;
using testing::FakeServices;

// The leading k marks a constant, so kHz is the code for hertz and kKHz the one for kilohertz.
constexpr std::int16_t kHz = 10;
constexpr std::int16_t kKHz = 11;
constexpr std::int16_t kMHz = 12;
constexpr std::int16_t kTarget = PAR_MGC_LEVEL;

class LimitCorrectionTest : public testing::ExtensionServicesTest {
protected:
    void SetUp() override {
        ExtensionServicesTest::SetUp();
        resetExtensionState();
    }
    // An int16 parameter between -30 and 110 in its own unit, as typed.
    static PopupValueRecord& typed(double value, std::uint8_t attribute = 0, std::uint16_t flags = 0,
                                   bool decimalPoint = false) {
        // The method under test gets no value as an argument; it works on this one shared record,
        // and a test can read the result back from it. Clearing the record first keeps an
        // attribute or unit of an earlier case out of the next one.
        PopupValueRecord& r = popupValueRecord();
        r = PopupValueRecord{};
        r.targetType = TargetType::int16;
        r.targetUnit = kHz;
        r.entryUnit = kHz;
        r.attribute = attribute;
        r.entered = value;
        r.groupingFlags = flags;
        r.decimalPointMark = decimalPoint;
        // The limits go in as the bytes of two doubles, lower first, although the target type is
        // int16.
        const double limits[2]{-30, 110};
        std::memcpy(r.limitRequest.limits.data(), limits, sizeof limits);
        return r;
    }
};

TEST_F(LimitCorrectionTest, AValueOutsideItsLimitsIsCorrectedAndMarked) {
    inFramework([&] {
        using namespace ValueAttribute;
        struct Case {
            const char* name;
            double entered;
            std::uint8_t attribute;
            std::uint16_t flags;
            bool decimalPoint;
            std::int16_t placed;
            std::uint8_t placedAttribute;
        };
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // The grouping flag decides whether a corrected value is marked: -100 becomes -30 and
        // swaps upperSpecial for lowerSpecial when lowerIsSpecial is given, but keeps upperSpecial
        // without it. A decimal point alone becomes the upper limit as a special value, although 5
        // lies inside -30..110 and no flag is set. A NaN compares false with both limits and still
        // has to end at the lower one.
        const std::vector<Case> cases{
            {"inside", 50, 0, 0x0C, false, 50, 0},
            {"below, lower is special", -100, upperSpecial, GroupingFlag::lowerIsSpecial, false, -30, lowerSpecial},
            {"below, lower is a value", -100, upperSpecial, 0, false, -30, upperSpecial},
            {"above, upper is special", 500, lowerSpecial, GroupingFlag::upperIsSpecial, false, 110, upperSpecial},
            {"above, upper is a value", 500, 0, 0, false, 110, 0},
            {"decimal point alone", 5, lowerSpecial, 0, true, 110, upperSpecial},
            {"not a number", nan, 0, 0, false, -30, 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Placements pile up in the fake, so without this reset the size check below would
            // also count those of earlier cases.
            FakeServices::reset();
            typed(c.entered, c.attribute, c.flags, c.decimalPoint);
            ASSERT_EQ(extension_correctForLimits(kTarget, kernel::kEmptyLink), kDone);
            ASSERT_EQ(FakeServices::placed.size(), 1u);
            EXPECT_EQ(FakeServices::placed[0].value, c.placed);
            EXPECT_EQ(FakeServices::placed[0].attribute, c.placedAttribute);
        }
    });
}

TEST_F(LimitCorrectionTest, MegahertzIntoAFixedPointHertzParameterEndsInWholeHertzOfKilohertz) {
    inFramework([&] {
        PopupValueRecord& r = typed(100.0037);
        r.targetType = TargetType::fixedPoint;
        r.entryUnit = kMHz;
        // These limits apply to the value as typed: 100.0037 lies inside them, whereas the
        // converted 100003.7 would be cut to 3000. The limit check therefore has to come before
        // the conversion.
        const double limits[2]{0.01, 3000};
        std::memcpy(r.limitRequest.limits.data(), limits, sizeof limits);
        ASSERT_EQ(extension_correctForLimits(PAR_FREQUENCY, kernel::kEmptyLink), kDone);
        // A single conversion is expected, and it goes to kilohertz although targetUnit still says
        // hertz. The check order must carry that same unit, or the checked number would be read on
        // the wrong scale.
        EXPECT_EQ(FakeServices::convertedUnits, (std::vector<std::int16_t>{kKHz}));
        ASSERT_EQ(FakeServices::checks.size(), 1u);
        EXPECT_EQ(FakeServices::checks[0].order->unit, kKHz);
        kernel::FixedPoint fixed{};
        std::memcpy(&fixed, r.result.data(), sizeof fixed);
        double khz = 0;
        kernel::calculation_fixpointToDouble(&fixed, &khz);
        EXPECT_NEAR(khz, 100003.7, 1e-6);
        EXPECT_EQ(r.entryUnit, kKHz);
    });
}

TEST_F(LimitCorrectionTest, KeyInputIsHeldUntilTheCheckAnswersWhateverItAnswers) {
    inFramework([&] {
        struct Case {
            const char* name;
            std::int16_t verdict;
            Result answerResult;
            std::size_t placed;
            std::vector<std::int16_t> shown;
        };
        // Verdict 0 places the value and the refusal 0x0060 shows notice 132 instead. The failed
        // answer does neither although its verdict is 0, so the answer's own result counts before
        // the verdict does.
        const std::vector<Case> cases{
            {"accepted", 0, kDone, 1, {}},
            {"refused", 0x0060, kDone, 0, {132}},
            {"failed", 0, 1138, 0, {}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            FakeServices::reset();
            FakeServices::checkMode = CheckMode::later;
            FakeServices::verdict = c.verdict;
            typed(20);
            ASSERT_EQ(extension_correctForLimits(kTarget, kernel::kEmptyLink), kernel::kAnswerFollows);
            EXPECT_EQ(held(), 1);
            // The order is used after the call that made it has returned, so it must live until
            // its answer arrives and cannot be a local of that call.
            paramdb::ParameterCheckOrder& order = *FakeServices::checks.back().order;
            FakeServices::decide(order);
            CheckResult outcome{static_cast<std::uint16_t>(c.verdict), order.valueType, order.unit, order.element, {}};
            std::memcpy(outcome.value.data(), order.value, sizeof(std::int16_t));
            // The answer carries the outcome as an address in an integer, so outcome has to stay
            // alive while the answer routine runs.
            kernel::AnswerRecord answer{c.answerResult, 0, kOwnAnswerKind, reinterpret_cast<std::intptr_t>(&outcome)};
            EXPECT_EQ(order.answerAddress.answerRoutine(kTarget, argumentOf(&answer)), c.answerResult);
            EXPECT_EQ(held(), 0);
            EXPECT_EQ(FakeServices::placed.size(), c.placed);
            EXPECT_EQ(FakeServices::shown, c.shown);
        }
    });
}

TEST_F(LimitCorrectionTest, ACheckThatCannotBeAskedHoldsNothing) {
    inFramework([&] {
        // The request itself fails here, so no later answer would come to release a hold that was
        // left behind.
        FakeServices::checkMode = CheckMode::fails;
        typed(20);
        EXPECT_EQ(extension_correctForLimits(kTarget, kernel::kEmptyLink), 1138);
        EXPECT_EQ(held(), 0);
        EXPECT_TRUE(FakeServices::placed.empty());
    });
}

}  // namespace
}  // namespace extension
