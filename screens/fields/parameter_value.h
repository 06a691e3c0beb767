#pragma once
// How the screen objects read a screen parameter: one element as a 16-bit
// value in the parameter's own unit, with its attribute byte.

#include <cstdint>

#include "kernel/core/framework_call.h"

namespace screens {

struct ParameterValue {
    kernel::Result result;  // the Parameter module's answer: 1 read, 100 and above a failure
    std::int16_t value;
    std::uint8_t attribute;
};

ParameterValue readScreenParameter(std::int16_t parameter, std::uint16_t element);

}  // namespace screens
