// Markers that follow a value: the "endless" mark of the scan cycle counts
// and the measurement-mode indicator.

#include "extension/actions/action_values.h"
#include "extension/actions/parameter_actions.h"
#include "extension/core/services.h"
#include "paramdb/descriptors/receiver_parameters.h"

namespace extension {
namespace {

using namespace kernel;
using namespace actions;

constexpr OperationName kCyclesOffUpperName{kExtensionSource, "Extension - actionCyclesOffUpper"};
constexpr OperationName kMeasureIndicatorName{kExtensionSource, "Extension - actionMeasureIndicator"};

// Matched exactly: a count of 1000 or 1002 gets no endless mark.
constexpr std::int16_t kEndlessCycles = 1001;
constexpr std::int16_t kMeasureIndicator = 244;
constexpr std::int16_t kPeriodic = 1;
constexpr std::int16_t kPeriodicAtLowerSpecial = 3;
constexpr std::int16_t kNoIndicator = 0;

// The store keeps the attribute byte too, so the count is transferred.
Result markEndlessCycles(std::int16_t count) {
    std::int16_t value = 0;
    std::uint8_t attribute = 0;
    if (const Result r = readInt16(count, 0, kNone, value, &attribute); isFailure(r)) return r;
    // Both marks are cleared first, so a count that goes from 1001 to 5 loses its upper-special
    // mark; the other attribute bits are kept.
    attribute &= static_cast<std::uint8_t>(~(kUpperSpecial | kLowerSpecial));
    if (value == kEndlessCycles) attribute |= kUpperSpecial;
    // The value goes back unchanged; just its attribute may differ. If this fails, nothing is
    // transferred.
    if (const Result r = placeInt16(count, 0, value, attribute, Placing::andUpdate); isFailure(r)) return r;
    return transferElement(count, 0, kExtensionMessageTemplate, 0);
}

// The measure time is read only for its lower-special mark.
Result showMeasureIndicator() {
    std::int16_t mode = 0;
    std::int32_t time = 0;
    std::uint8_t attribute = 0;
    if (const Result r = readInt16(PAR_MEASURE_MODE, 0, kNone, mode); isFailure(r)) return r;
    if (const Result r = readInt32(PAR_MEASURE_TIME, kMicrosecond, time, &attribute); isFailure(r)) return r;
    // Without the lower-special mark the indicator is the mode plus one: mode 0 gives 1 and mode 1
    // gives 2, which leaves 0 free for no indicator.
    std::int16_t indicator = static_cast<std::int16_t>(mode + 1);
    // The mark overrides that result: mode 1 gives 3 instead of 2, and any other mode gives 0.
    if ((attribute & kLowerSpecial) != 0) indicator = mode == kPeriodic ? kPeriodicAtLowerSpecial : kNoIndicator;
    if (const Result r = placeInt16(kMeasureIndicator, 0, indicator, 0, Placing::only); isFailure(r)) return r;
    return update(kMeasureIndicator, 0, 1);
}

}  // namespace

// The instance is the count parameter to mark, so one action serves the three scan counts it is
// registered for.
Result extension_actionCyclesOffUpper(Instance instance, Argument argument) {
    return report(markEndlessCycles(instance), kCyclesOffUpperName, instance, argument);
}

// The instance does not matter here: a change of either the time or the mode reads both again.
Result extension_actionMeasureIndicator(Instance instance, Argument argument) {
    return report(showMeasureIndicator(), kMeasureIndicatorName, instance, argument);
}

}  // namespace extension
