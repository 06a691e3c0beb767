// Turning a bar's values into pixel offsets: the scale from its low, high
// and reference values, and the offset of every changed element from the
// reference position. Integer bars compute with one multiplication and one
// division per element, guarded so that the product fits 31 bits.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "graphics/bars/bar_state.h"
#include "kernel/sequences/screen_parameter_reader.h"

namespace graphics::bar_detail {

using namespace kernel;
namespace Code = BarCode;

namespace {

constexpr CallIdentifier kParameterGetValue{1, 26};
// A status with a field set in bits 0 to 2 or in bits 3 and 4: no value.
constexpr std::uint8_t kNoValueStatus = 0x1F;
constexpr std::int64_t kLargestProduct = 2147483647;
// Offsets stay clear of kNoValue; positions so far off are clipped anyway.
constexpr std::int64_t kFarthestOffset = 32767;

// Types other than int32 are all read as 16 bits, so callers settle that the type is an integer
// one first. Copying the bytes avoids any demand on the alignment of the raw number.
std::int64_t integerOf(std::uint8_t type, const BarNumber& number) {
    if (type == BarValueType::int32) {
        std::int32_t value = 0;
        std::memcpy(&value, number.data(), sizeof value);
        return value;
    }
    std::int16_t value = 0;
    std::memcpy(&value, number.data(), sizeof value);
    return value;
}

double realOf(const BarNumber& number) {
    double value = 0;
    std::memcpy(&value, number.data(), sizeof value);
    return value;
}

// Bytes beyond the value's own size stay zero, so a short value leaves nothing undefined in the
// raw number.
template <typename Value>
BarNumber numberOf(Value value) {
    BarNumber number{};
    std::memcpy(number.data(), &value, sizeof value);
    return number;
}

// Clamping before the narrowing keeps the sign of far-off positions: 40000 becomes 32767 and
// -40000 becomes -32767. The lowest result is one above kNoValue, so a scaled element cannot turn
// into one without a value.
std::int16_t pixelsOf(std::int64_t offset) {
    return static_cast<std::int16_t>(std::clamp(offset, -kFarthestOffset, kFarthestOffset));
}

bool isIntegerType(std::uint8_t type) { return type == BarValueType::int32 || type == BarValueType::int16; }
// Half the type's range, so that the difference of two accepted values still fits the type: for
// int32 at most 0x7FFFFFFE, which lets integerScale narrow high - low without loss.
std::int64_t magnitudeLimit(std::uint8_t type) { return type == BarValueType::int32 ? 0x3FFFFFFF : 0x3FFF; }

// The signed pixel range: negative where the axis runs against the bitmap's.
std::int32_t signedRange(const BarState& s) {
    return s.pixelEnd < s.pixelStart ? -s.pixelRange : s.pixelRange;
}

// Whether R * (value - low) stays within 31 bits.
bool productFits(std::int64_t difference, std::int32_t range) {
    // Dividing the limit avoids forming the product: with a range of 200, differences up to
    // 10737418 pass. The range is the divisor and must not be zero.
    return std::llabs(difference) <= kLargestProduct / std::abs(range);
}

Result integerScale(const Bar& bar) {
    BarValueSet& v = bar.state.newValues;
    const std::uint8_t type = bar.definition.valueType;
    const std::int64_t low = integerOf(type, v.low);
    const std::int64_t high = integerOf(type, v.high);
    const std::int64_t reference = integerOf(type, v.reference);
    const std::int64_t limit = magnitudeLimit(type);
    // Equal limits would make the span, a divisor below, zero. A high below low is accepted and
    // gives a negative span, which reverses the direction of the scale.
    if (low == high || std::llabs(low) > limit || std::llabs(high) > limit || std::llabs(reference) > limit) {
        return Code::outOfRange;
    }
    v.range = signedRange(bar.state);
    v.span = static_cast<std::int32_t>(high - low);
    if (!productFits(reference - low, v.range)) return Code::outOfRange;
    // With low 0, high 100, reference 25 and a range of 200 the reference lies at 200 * 25 / 100 =
    // 50; a range of -200 puts it at -50.
    v.referencePixel = pixelsOf(roundedQuotient(v.range * (reference - low), v.span));
    return kDone;
}

Result realScale(const Bar& bar) {
    const BarState& s = bar.state;
    BarValueSet& v = bar.state.newValues;
    const double low = realOf(v.low);
    const double high = realOf(v.high);
    if (low == high) return Code::outOfRange;
    // After readLimits the zoom flag is 0 and the factor comes from the limits. Otherwise the
    // previous factor is multiplied by the zoom, which settleValues leaves at 1.0, so a change of
    // the reference alone keeps the factor. The stored factor may already be negative; dropping
    // its sign keeps the next line from flipping it back.
    double factor = v.zoomFlag != 0 ? std::fabs(s.oldValues.factor * realOf(v.zoom)) : s.pixelRange / (high - low);
    if (s.pixelEnd < s.pixelStart) factor = -factor;
    const double pixel = (realOf(v.reference) - low) * factor;
    // Checked before the factor is stored and the pixel rounded, so infinities and NaN get no
    // further.
    if (!std::isfinite(pixel)) return Code::outOfRange;
    v.factor = factor;
    v.referencePixel = pixelsOf(roundedReal(pixel));
    return kDone;
}

Result computeScale(const Bar& bar) {
    const std::uint8_t type = bar.definition.valueType;
    if (isIntegerType(type)) return integerScale(bar);
    if (type == BarValueType::real) return realScale(bar);
    return Code::badValueType;
}

// The offset of an element with a value, from its raw value.
Result scaleElement(const Bar& bar, BarElement& element) {
    const BarValueSet& v = bar.state.newValues;
    const std::uint8_t type = bar.definition.valueType;
    if (type == BarValueType::real) {
        const double value = realOf(element.raw);
        const double reference = realOf(v.reference);
        const double pixel = (value - reference) * v.factor;
        if (!std::isfinite(pixel)) return Code::outOfRange;
        element.atOrAbove = !(value < reference) ? 1 : 0;
        element.offset = pixelsOf(roundedReal(pixel));
        return kDone;
    }
    if (!isIntegerType(type)) return Code::badValueType;
    std::int64_t value = integerOf(type, element.raw);
    const std::int64_t limit = magnitudeLimit(type);
    if (type == BarValueType::int16) {
        // A 16-bit value beyond the limit is held at it, 20000 counting as 16383, whereas an int32
        // value beyond its limit fails the whole computation.
        value = std::clamp(value, -limit, limit);
    } else if (std::llabs(value) > limit) {
        return Code::outOfRange;
    }
    const std::int64_t low = integerOf(type, v.low);
    // Taken from the raw values, because a value slightly below the reference can round to offset
    // 0 and the offset alone would not tell the two sides apart.
    element.atOrAbove = value >= integerOf(type, v.reference) ? 1 : 0;
    if (!productFits(value - low, v.range)) return Code::outOfRange;
    // Value and reference are each rounded as distances from low and then subtracted. With low 0,
    // high 100, range 200 and the reference at pixel 50, a value of 75 gives 150 - 50 = 100.
    element.offset = pixelsOf(roundedQuotient(v.range * (value - low), v.span) - v.referencePixel);
    return kDone;
}

// Step a of an element: its raw value, read again or kept.
Result readElement(const Bar& bar, std::int16_t index, bool reuse, const BarElement& old, BarElement& fresh) {
    if (reuse) {
        // The old offset is copied only to carry over kNoValue; any other offset is computed anew
        // by scaleElement from the kept raw value.
        fresh.offset = old.offset;
        fresh.raw = old.raw;
        return kDone;
    }
    fresh.offset = 0;
    if (bar.isTimeBar()) {
        fresh.raw = numberOf(bar.state.timer != nullptr ? bar.state.timer->elapsed : 0);
        return kDone;
    }
    std::uint8_t status = 0;
    const Result read = readParameter(bar, bar.definition.valueParameter, static_cast<std::uint16_t>(index),
                                      fresh.raw, status);
    if (isFailure(read)) return read;
    if ((status & kNoValueStatus) != 0) fresh.offset = kNoValue;
    return kDone;
}

// Runs only once every element has been computed. The old set then describes the scale that the
// next pass compares with and that bar_erase paints by, and the neutral zoom keeps a zoom from
// being applied twice.
void settleValues(BarState& s, std::uint8_t type) {
    s.oldValues = s.newValues;
    s.newValues.zoomFlag = 1;
    s.newValues.zoom = type == BarValueType::real ? numberOf(1.0) : numberOf(std::int64_t{0x0000000100000001});
}

}  // namespace

std::int64_t roundedQuotient(std::int64_t dividend, std::int64_t divisor) {
    std::int64_t quotient = dividend / divisor;
    const std::int64_t remainder = dividend % divisor;
    // The sign comes from the operands because a quotient of 0 has none: -1 / 2 gives 0 with
    // remainder -1 and becomes -1. Likewise 7 / 2 gives 4 and 7 / 3 stays 2. The divisor must not
    // be zero.
    if (2 * std::llabs(remainder) >= std::llabs(divisor) && remainder != 0) {
        quotient += (dividend < 0) != (divisor < 0) ? -1 : 1;
    }
    return quotient;
}

std::int64_t roundedReal(double value) {
    // Converting a double beyond the integer's range is undefined, hence the limit first. NaN
    // would pass through it, so callers check for finite values beforehand.
    const double limited = std::clamp(value, -1e15, 1e15);
    return static_cast<std::int64_t>(limited < 0 ? limited - 0.5 : limited + 0.5);
}

Result readParameter(const Bar& bar, std::int16_t parameter, std::uint16_t element, BarNumber& value,
                     std::uint8_t& status) {
    value = {};
    ParameterReadAccess access{bar.definition.valueType, bar.definition.unit, element,
                               static_cast<std::uint16_t>(value.size()), 0, 0, 0, value.data()};
    const Result read = callRegistered(kParameterGetValue, parameter, argumentOf(&access));
    // Handed over even when the read failed, so the result has to be checked before the status is
    // relied on.
    status = access.attribute;
    return read;
}

Result readParameter(const Bar& bar, std::int16_t parameter, std::uint16_t element, BarNumber& value) {
    std::uint8_t status = 0;
    return readParameter(bar, parameter, element, value, status);
}

Result readLimits(const Bar& bar) {
    BarState& s = bar.state;
    const std::int16_t scale = bar.definition.scaleParameter;
    if (const Result r = readParameter(bar, scale, 0, s.newValues.low); isFailure(r)) return r;
    if (const Result r = readParameter(bar, scale, 1, s.newValues.high); isFailure(r)) return r;
    // Set only after both reads have succeeded, so a failed read requests no rescaling by itself.
    s.refreshFlags |= RefreshFlag::rescale;
    s.newValues.zoomFlag = 0;
    return kDone;
}

Result readReference(const Bar& bar) {
    const Result r = readParameter(bar, bar.definition.scaleParameter, 2, bar.state.newValues.reference);
    if (isFailure(r)) return r;
    bar.state.refreshFlags |= RefreshFlag::referenceChanged;
    return kDone;
}

Result bar_computeValues(const Bar& bar, bool& changed) {
    BarState& s = bar.state;
    changed = false;
    if (!bar.is(StateFlag::drawingEnabled)) return kDone;
    bool reuse = false;
    if ((s.refreshFlags & (RefreshFlag::rescale | RefreshFlag::referenceChanged)) == 0) {
        const bool fedByActions = bar.hasValueAction() && bar.is(StateFlag::live) && bar.is(StateFlag::online);
        // Without value actions to mark what changed, every element is read on each pass. A time
        // bar and a bar fed by actions keep the range already marked, which may be empty.
        if (!bar.isTimeBar() && !fedByActions) s.changed = bar.allElements();
    } else {
        s.refreshFlags &= static_cast<std::uint8_t>(~(RefreshFlag::rescale | RefreshFlag::referenceChanged));
        if (const Result r = computeScale(bar); r != kDone) return r;
        if (s.newValues.referencePixel != s.oldValues.referencePixel) {
            changed = true;
            if (s.state == -1 && bar.has(BarFlag::exclusiveOr)) {
                // An exclusive-or picture goes only when painted again exactly as it stood, so
                // this must precede settleValues, which overwrites the old reference position.
                if (const Result r = bar_erase(bar); isFailure(r)) return r;
            }
            s.refreshFlags |= RefreshFlag::fullRepaint;
        }
        // With nothing marked on a bar fed by actions, the raw values are still current and only
        // the scale moved, so the parameter is not read again. This has to be decided before the
        // next line marks all elements.
        reuse = bar.hasValueAction() && bar.is(StateFlag::live) && bar.is(StateFlag::online) && s.changed.isNone();
        s.changed = bar.allElements();
    }
    const ElementRange range = s.changed;
    if (!range.isNone()) {
        const std::span<BarElement> olds = bar.oldElements();
        const std::span<BarElement> news = bar.newElements();
        for (std::int16_t i = range.first; i <= range.last; ++i) {
            // Element numbers are absolute, slots relative: with a start index of 10, element 12
            // uses slot 2.
            const auto at = static_cast<std::size_t>(i - s.startIndex);
            BarElement& fresh = news[at];
            if (const Result r = readElement(bar, i, reuse, olds[at], fresh); r != kDone) return r;
            if (fresh.offset != kNoValue) {
                if (const Result r = scaleElement(bar, fresh); r != kDone) return r;
            }
            // Pixels decide, not raw values: a new value that lands on the same offset causes no
            // painting.
            if (fresh.offset != olds[at].offset) changed = true;
        }
    }
    settleValues(s, bar.definition.valueType);
    s.paint = range;
    // Emptied only on success; an error return above leaves the range marked for the next pass.
    // The old elements are not updated here, since painting still needs them and copies each one
    // after drawing it.
    s.changed = {};
    return kHandedBack;
}

}  // namespace graphics::bar_detail
