// The rules of a typed number: where the end key sends it, in which unit,
// whether it is applied, and the raster the frequency key snaps to.

#include "extension/sessions/entry_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "paramdb/descriptors/receiver_parameters.h"

namespace extension::sessions {
namespace {

using kernel::kNone;

// These codes are passed to entryUnitFor and compared with its result. The 10 is also the
// frequency parameter's own unit, which the first test passes in to get back 11 or 12.
constexpr std::int16_t kHz = 10;
constexpr std::int16_t kKHz = 11;
constexpr std::int16_t kMHz = 12;
constexpr std::int16_t kSecond = 53;
constexpr std::int16_t kMillisecond = 52;

// The knob parameter is what the enter and unit keys fall back on when no grouping edit is open.
// The other fields keep their defaults.
ExtensionState tuningFrequency() {
    ExtensionState state;
    state.knobParameter = PAR_FREQUENCY;
    return state;
}

// 100 typed on the main screen while the knob tunes the frequency: the end
// key names the parameter and the unit the 100 is read in.
TEST(EntryRules, TheEndKeyChoosesParameterAndUnitOf100) {
    struct Case {
        std::int16_t endKey;
        std::int16_t parameter;
        std::int16_t unit;
    };
    // With the second unit key the 100 is read as 100 kHz, and with the first unit key, enter or
    // the frequency key as 100 MHz. The remaining keys lead to parameters without a unit, whatever
    // the knob tunes.
    const std::vector<Case> cases{
        {EntryKey::secondUnit, PAR_FREQUENCY, kKHz},   {EntryKey::firstUnit, PAR_FREQUENCY, kMHz},
        {EntryKey::enter, PAR_FREQUENCY, kMHz},        {EntryKey::frequency, PAR_FREQUENCY, kMHz},
        {EntryKey::memory, PAR_MEMORY_CHANNEL, kNone}, {EntryKey::recall, PAR_MEMORY_CHANNEL, kNone},
        {EntryKey::store, PAR_MEMORY_STORE, kNone},    {EntryKey::squelch, PAR_SQUELCH_THRESHOLD, kNone},
    };
    const ExtensionState state = tuningFrequency();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endKey);
        const EntryTarget target = entryTargetFor(c.endKey, state);
        EXPECT_EQ(target.parameter, c.parameter);
        EXPECT_EQ(target.element, 0);
        const std::int16_t ownUnit = c.parameter == PAR_FREQUENCY ? kHz : 0;
        // A parameter with own unit 0 gives the entry unit 1 and not kNone, so rows marked kNone
        // are compared with 1.
        EXPECT_EQ(entryUnitFor(ownUnit, c.endKey), c.unit == kNone ? 1 : c.unit) << "unit class of " << ownUnit;
        EXPECT_TRUE(applyingOf(target.flags, 100, '1').applied);
    }
}

TEST(EntryRules, AGroupingEditTakesTheEntryOfItsEndKeysOnly) {
    ExtensionState state = tuningFrequency();
    // An open grouping edit takes precedence over the knob: enter and both unit keys must return
    // its parameter, element and flags unchanged.
    state.groupEditParameter = PAR_FSCAN_START;
    state.groupEditElement = 2;
    state.groupEditFlags = 0x21;
    for (const std::int16_t key : {EntryKey::enter, EntryKey::firstUnit, EntryKey::secondUnit}) {
        const EntryTarget target = entryTargetFor(key, state);
        EXPECT_EQ(target.parameter, PAR_FSCAN_START);
        EXPECT_EQ(target.element, 2);
        EXPECT_EQ(target.flags, 0x21);
    }
    // A key that names its own parameter ignores the edit, so the frequency key still tunes the
    // receiver.
    EXPECT_EQ(entryTargetFor(EntryKey::frequency, state).parameter, PAR_FREQUENCY);
}

TEST(EntryRules, AnUnknownEndKeyWithTheKnobLockedPlacesNothing) {
    ExtensionState locked;
    // With no knob parameter there is nothing to fall back on. The caller sees kNone as the target
    // and has to drop the entry.
    locked.knobParameter = kNone;
    EXPECT_EQ(entryTargetFor(EntryKey::enter, locked).parameter, kNone);
    EXPECT_EQ(entryTargetFor(999, locked).parameter, kNone);
}

TEST(EntryRules, ReplayFollowsTheEndKey) {
    const ExtensionState state = tuningFrequency();
    EXPECT_EQ(entryTargetFor(EntryKey::recall, state).replay, Replay::always);
    // Manual gain also names a parameter to switch, so that the typed gain can take effect; its
    // replay is conditional where recall's is not.
    EXPECT_EQ(entryTargetFor(EntryKey::manualGain, state).replay, Replay::unlessAdjusting);
    EXPECT_EQ(entryTargetFor(EntryKey::manualGain, state).switchParameter, PAR_GAIN_CONTROL_MODE);
    EXPECT_EQ(entryTargetFor(EntryKey::frequency, state).replay, Replay::never);
}

TEST(EntryRules, EntryUnitsByUnitClass) {
    struct Case {
        std::int16_t parameterUnit;
        std::int16_t typed;
        std::int16_t firstUnitKey;
        std::int16_t secondUnitKey;
    };
    // The own unit selects a class, and the key then picks within it. For 47, enter and the first
    // unit key give seconds and the second unit key gives milliseconds. Classes with a single unit
    // ignore the key, and 3, 17 and 60 yield no unit at all.
    const std::vector<Case> cases{
        {4, kMHz, kMHz, kKHz},   {16, kMHz, kMHz, kKHz}, {32, 37, 37, 37},  {46, 37, 37, 37},
        {19, 24, 24, 24},        {31, 24, 24, 24},       {47, kSecond, kSecond, kMillisecond},
        {59, kSecond, kSecond, kMillisecond},            {0, 1, 1, 1},      {2, 1, 1, 1},
        {3, kNone, kNone, kNone}, {17, kNone, kNone, kNone}, {60, kNone, kNone, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameterUnit);
        EXPECT_EQ(entryUnitFor(c.parameterUnit, EntryKey::enter), c.typed);
        EXPECT_EQ(entryUnitFor(c.parameterUnit, EntryKey::firstUnit), c.firstUnitKey);
        EXPECT_EQ(entryUnitFor(c.parameterUnit, EntryKey::secondUnit), c.secondUnitKey);
    }
}

TEST(EntryRules, ZeroRules) {
    struct Case {
        const char* what;
        std::uint16_t flags;
        double entered;
        std::int16_t startKey;
        bool applied;
        bool mark;
    };
    // Flag 0x20 looks at the number and accepts 0 alone. Flag 0x10 looks at the key that began the
    // entry: both of its rows have the number 0, but just the one begun with the decimal point is
    // applied and marked.
    const std::vector<Case> cases{
        {"always", 0x01, 5, '5', true, false},
        {"zero only: 0", 0x20, 0, '0', true, false},
        {"zero only: 5 dropped", 0x20, 5, '5', false, false},
        {"decimal point alone", 0x10, 0, EntryKey::decimalPoint, true, true},
        {"0 typed as a digit", 0x10, 0, '0', false, false},
        {"no flags", 0x00, 0, EntryKey::decimalPoint, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Applying a = applyingOf(c.flags, c.entered, c.startKey);
        EXPECT_EQ(a.applied, c.applied);
        EXPECT_EQ(a.decimalPointMark, c.mark);
    }
}

TEST(EntryRules, RasterSnap) {
    struct Case {
        double frequencyKHz;
        double stepKHz;
        std::optional<double> snapped;
    };
    // 100003.7 / 25 is 4000.148 and rounds to 4000 steps, or 100000. 100013 / 25 is 4000.52 and
    // rounds to 4001 steps, or 100025. A step of 25 against a frequency of 10 would round to zero
    // steps, so no value is returned. The top of 3000000 kHz is 3000000000 Hz, more than a signed
    // 32-bit number holds.
    const std::vector<Case> cases{
        {100003.7, 25, 100000},          // 100.0037 MHz on a 25 kHz raster
        {100013.0, 25, 100025},          // half a step up and more rounds up
        {100000, 0, std::nullopt},       // a step of 0 changes nothing
        {10, 25, std::nullopt},          // a step larger than twice the frequency
        {3000000, 500000, 3000000},      // the top of the range does not wrap
        {-5, 25, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequencyKHz);
        // An empty result means that the frequency stays as typed, which differs from a snap to 0.
        // Exact comparison works because the snapped values are whole numbers.
        EXPECT_EQ(snappedToRaster(c.frequencyKHz, c.stepKHz), c.snapped);
    }
}

}  // namespace
}  // namespace extension::sessions
