// Receiver parameters that follow from others and are written straight
// into the store: whether the squelch is open, whether the attenuator is in
// (AUTO counts as out), and the verdict of the test point against its
// limits.

#include "extension/actions/action_values.h"
#include "extension/actions/parameter_actions.h"
#include "extension/core/services.h"
#include "extension/rules/derived_verdicts.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "paramdb/store/userbase.h"

namespace extension {
namespace {

using namespace kernel;
using namespace actions;

constexpr OperationName kSquelchOpenName{kExtensionSource, "Extension - actionSetBandwidth"};
constexpr OperationName kAttSelectName{kExtensionSource, "Extension - actionAttSelect"};
constexpr OperationName kTestPowerName{kExtensionSource, "Extension - actionTestPower"};

// Stored and reported to the interface; neither saved nor drained.
constexpr std::uint8_t kUnsavedChange = 0x0D;
// Stored, saved and reported.
constexpr std::uint8_t kSavedChange = 0x0F;

// Reads one 16-bit element straight from the store. Unlike readInt16 it names no unit, so values
// read this way are comparable only if they are stored in the same one.
Result readStored(std::int16_t parameter, std::uint16_t element, std::int16_t& value) {
    paramdb::ValueDescriptor read{element, 1, nullptr, reinterpret_cast<std::uint8_t*>(&value), sizeof value, 0};
    const Result r = extensionServices().getStored(parameter, argumentOf(&read));
    return isFailure(r) ? r : kDone;
}

// Always writes element 0. The descriptor points at the by-value parameter, which lives until the
// call returns; flags decides whether the change is also saved.
Result changeStored(std::int16_t parameter, std::int16_t value, std::uint8_t flags) {
    paramdb::ValueDescriptor write{0, 1, nullptr, reinterpret_cast<std::uint8_t*>(&value), sizeof value, flags};
    const Result r = extensionServices().changeStored(parameter, argumentOf(&write));
    return isFailure(r) ? r : kDone;
}

// Both values are read in dBµV so that they can be compared directly. If either read fails, the
// stored squelch state stays as it was.
Result deriveSquelchOpen() {
    std::int16_t level = 0;
    std::int16_t threshold = 0;
    if (const Result r = readInt16(PAR_LEVEL, 0, kDbMicrovolt, level); isFailure(r)) return r;
    if (const Result r = readInt16(PAR_SQUELCH_THRESHOLD, 0, kDbMicrovolt, threshold); isFailure(r)) return r;
    // A level equal to the threshold counts as open: with the threshold at 20, a level of 20
    // stores 1 and a level of 19 stores 0.
    return changeStored(PAR_SQUELCH_OPEN, threshold <= level ? 1 : 0, kUnsavedChange);
}

Result deriveAttenuatorActive() {
    std::int16_t attenuator = 0;
    if (const Result r = readInt16(PAR_ATTENUATOR, 0, kNone, attenuator); isFailure(r)) return r;
    // setLevelLimitsNormal multiplies this value by 30 dB, so it has to stay 0 or 1; another value
    // would shift the level bar by the wrong amount.
    return changeStored(PAR_ATTENUATOR_ACTIVE, rules::attenuatorActiveOf(attenuator), kUnsavedChange);
}

Result deriveTestResult() {
    std::int16_t point = 0;
    std::int16_t minimum = 0;
    std::int16_t maximum = 0;
    if (const Result r = readStored(PAR_TEST_POINT, 0, point); isFailure(r)) return r;
    // Element 0 of the limits is the minimum and element 1 the maximum.
    if (const Result r = readStored(PAR_TEST_LIMITS, 0, minimum); isFailure(r)) return r;
    if (const Result r = readStored(PAR_TEST_LIMITS, 1, maximum); isFailure(r)) return r;
    // The verdict is saved, unlike the two values above, which are derived again from the
    // receiver's current settings.
    return changeStored(PAR_TEST_RESULT, rules::testVerdictOf(point, minimum, maximum), kSavedChange);
}

}  // namespace

// The changed parameter and range go only to report; the derivation reads its own inputs.
Result extension_actionSetBandwidthSquelch(Instance instance, Argument argument) {
    return report(deriveSquelchOpen(), kSquelchOpenName, instance, argument);
}

Result extension_actionAttSelect(Instance instance, Argument argument) {
    return report(deriveAttenuatorActive(), kAttSelectName, instance, argument);
}

Result extension_actionTestPower(Instance instance, Argument argument) {
    return report(deriveTestResult(), kTestPowerName, instance, argument);
}

}  // namespace extension
