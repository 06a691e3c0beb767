// Comparing and copying one edited interface setting with the stored one.

#include <algorithm>
#include <array>

#include "extension/core/services.h"
#include "extension/remote_settings/apply_warning.h"
#include "paramdb/screen_parameters/parameter.h"

namespace extension {
namespace {

using namespace kernel;

// Also the size of the buffers below, so a larger count has to be refused before anything is read.
// The longest settings listed for the interfaces, such as the LAN address, use all four elements.
constexpr std::uint16_t kMostElements = 4;
using Elements = std::array<std::int16_t, kMostElements>;

// Offers the whole array of 8 bytes whatever the count; elements past `count` keep what the caller
// put there.
Result readElements(std::int16_t parameter, std::uint16_t first, std::uint16_t count, Elements& values) {
    paramdb::ParameterArrayRead read{kInt16Value, kNone, first, count, sizeof values, 0, nullptr, 0, values.data(), 0};
    const Result r = paramdb::parameter_getArray(parameter, argumentOf(&read));
    return isFailure(r) ? r : kDone;
}

// `differ` and `edited` mean something only when `result` is no failure: a failed read also leaves
// `differ` false, so `result` has to be looked at first.
struct BothSettings {
    Result result;
    bool differ;
    Elements edited;
};

BothSettings readBoth(std::int16_t edited, std::int16_t stored, std::uint16_t first, std::uint16_t count) {
    if (count > kMostElements) return {ApplyCode::tooManyElements, false, {}};
    Elements editedValues{};
    Elements storedValues{};
    if (const Result r = readElements(edited, first, count, editedValues); isFailure(r)) return {r, false, {}};
    if (const Result r = readElements(stored, first, count, storedValues); isFailure(r)) return {r, false, {}};
    // Only the first `count` elements take part, so a count of 0 compares as equal.
    const bool differ = !std::equal(editedValues.begin(), editedValues.begin() + count, storedValues.begin());
    return {kDone, differ, editedValues};
}

// The values are placed first and then the same range is updated; a failed place skips the update.
Result placeElements(std::int16_t parameter, std::uint16_t first, std::uint16_t count, const Elements& values) {
    paramdb::ParameterArrayPlace place{kInt16Value, kNone, first, count, paramdb::AttributeMode::none,
                                       nullptr,     sizeof(std::int16_t), values.data()};
    if (const Result r = paramdb::parameter_placeArray(parameter, argumentOf(&place)); isFailure(r)) return r;
    paramdb::ParameterRange range{first, count};
    const Result r = paramdb::parameter_update(parameter, argumentOf(&range));
    return isFailure(r) ? r : kDone;
}

}  // namespace

Result extension_compareSettings(std::int16_t edited, std::int16_t stored, std::uint16_t first, std::uint16_t count) {
    const BothSettings both = readBoth(edited, stored, first, count);
    if (isFailure(both.result)) return both.result;
    return both.differ ? 1 : 0;
}

Result extension_copySettings(std::int16_t edited, std::int16_t stored, std::uint16_t first, std::uint16_t count) {
    const BothSettings both = readBoth(edited, stored, first, count);
    if (isFailure(both.result)) return both.result;
    if (!both.differ) return kDone;
    if (const Result r = placeElements(stored, first, count, both.edited); isFailure(r)) return r;
    // The order names a range but carries no values, so the stored setting must already hold the
    // edited ones when it goes out.
    paramdb::ParameterTransferOrder order{kExtensionMessageTemplate, first, count, 0};
    const Result r = extensionServices().transfer(stored, argumentOf(&order));
    return isFailure(r) ? r : kDone;
}

}  // namespace extension
