/*
 * Reads one element of a screen parameter through an access record handed to the Parameter module.
 */
#include "screens/fields/parameter_value.h"

#include "kernel/sequences/screen_parameter_reader.h"
#include "paramdb/screen_parameters/parameter.h"

namespace screens {

namespace {
constexpr std::uint8_t kInt16Type = 3;
}

ParameterValue readScreenParameter(std::int16_t parameter, std::uint16_t element) {
    ParameterValue read{0, 0, 0};
    kernel::ParameterReadAccess access{kInt16Type, kernel::kNone, element, sizeof read.value, 0, 0, 0, &read.value};
    read.result = paramdb::parameter_getValue(parameter, kernel::argumentOf(&access));
    // The attribute comes back in the record, so it is copied after the call.
    read.attribute = access.attribute;
    return read;
}

}  // namespace screens
