/*
 * Wraps the Parameter module's record-based calls in typed functions. Each one fills the access
 * record on the stack, passes its address as the argument and turns any result that is not a
 * failure into kDone. The readers share one helper, as do the array placers. Placing an array does
 * not update the parameter; placeScale adds that step, and callers that need another order use
 * placeArray and update separately.
 */
#include "extension/actions/action_values.h"

#include "kernel/machines/action_list.h"
#include "kernel/sequences/screen_parameter_reader.h"
#include "paramdb/descriptors/value_types.h"
#include "paramdb/screen_parameters/parameter.h"
#include "paramdb/units/unit_neighbour_modules.h"

namespace extension::actions {
namespace {

using namespace kernel;
using paramdb::codeOf;
using paramdb::ValueType;

// The size must be that of the variable behind value, and type must name the same representation;
// the typed readers below keep the two together.
Result read(std::int16_t parameter, std::uint16_t element, ValueType type, std::int16_t unit, void* value,
            std::uint16_t size, std::uint8_t* attribute) {
    ParameterReadAccess access{codeOf(type), unit, element, size, 0, 0, 0, value};
    const Result r = paramdb::parameter_getValue(parameter, argumentOf(&access));
    if (isFailure(r)) return r;
    // The caller's attribute is written only after a successful read, and may be null when it is
    // not wanted.
    if (attribute != nullptr) *attribute = access.attribute;
    return kDone;
}

// Fills elements 0 to count - 1. The values are passed untyped, so type must match what the
// pointer refers to, and count must fit 16 bits.
Result placeRun(std::int16_t parameter, ValueType type, const void* values, std::size_t count, std::int16_t unit) {
    paramdb::ParameterArrayPlace order{
        codeOf(type), unit, 0, static_cast<std::uint16_t>(count), paramdb::AttributeMode::none, nullptr, 0, values};
    const Result r = paramdb::parameter_placeArray(parameter, argumentOf(&order));
    return isFailure(r) ? r : kDone;
}

}  // namespace

Result readInt16(std::int16_t parameter, std::uint16_t element, std::int16_t unit, std::int16_t& value,
                 std::uint8_t* attribute) {
    return read(parameter, element, ValueType::Int16, unit, &value, sizeof value, attribute);
}

Result readInt32(std::int16_t parameter, std::int16_t unit, std::int32_t& value, std::uint8_t* attribute) {
    return read(parameter, 0, ValueType::Int32, unit, &value, sizeof value, attribute);
}

Result readDouble(std::int16_t parameter, std::int16_t unit, double& value) {
    return read(parameter, 0, ValueType::Double, unit, &value, sizeof value, nullptr);
}

Result placeInt16(std::int16_t parameter, std::uint16_t element, std::int16_t value, std::uint8_t attribute,
                  Placing placing) {
    // No unit is named, so the value has to be in the parameter's own unit already.
    paramdb::ParameterPlaceAccess access{codeOf(ValueType::Int16), kNone, attribute, element, &value, 0, 0};
    // Both methods take the same access record, so only the method differs.
    const Method place = placing == Placing::only ? paramdb::parameter_place : paramdb::parameter_place_update;
    const Result r = place(parameter, argumentOf(&access));
    return isFailure(r) ? r : kDone;
}

Result placeArray(std::int16_t parameter, std::span<const std::int16_t> values, std::int16_t unit) {
    return placeRun(parameter, ValueType::Int16, values.data(), values.size(), unit);
}

Result placeScale(std::int16_t parameter, std::span<const std::int16_t> values, std::int16_t unit) {
    // After a failed placement no update follows.
    if (const Result r = placeArray(parameter, values, unit); isFailure(r)) return r;
    return update(parameter, 0, static_cast<std::uint16_t>(values.size()));
}

Result placeScale(std::int16_t parameter, std::span<const std::int32_t> values, std::int16_t unit) {
    if (const Result r = placeRun(parameter, ValueType::Int32, values.data(), values.size(), unit); isFailure(r)) {
        return r;
    }
    return update(parameter, 0, static_cast<std::uint16_t>(values.size()));
}

// The range is a start and a length: first 0 and count 3 cover elements 0, 1 and 2.
Result update(std::int16_t parameter, std::uint16_t first, std::uint16_t count) {
    paramdb::ParameterRange range{first, count};
    const Result r = paramdb::parameter_update(parameter, argumentOf(&range));
    return isFailure(r) ? r : kDone;
}

Result addAction(std::int16_t parameter, Method action, Instance instance) {
    ActionRequest request{action, instance, kActionOrder};
    const Result r = paramdb::parameter_addAction(parameter, argumentOf(&request));
    return isFailure(r) ? r : kDone;
}

Result deleteAction(std::int16_t parameter, Method action, Instance instance) {
    // Names the same action, instance and order as addAction does, so a registration is taken back
    // with the arguments it was made with.
    ActionRequest request{action, instance, kActionOrder};
    const Result r = paramdb::parameter_deleteAction(parameter, argumentOf(&request));
    return isFailure(r) ? r : kDone;
}

}  // namespace extension::actions
