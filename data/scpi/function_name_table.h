#pragma once
// The measurement-function names with their bits, and the field widths of
// the measured-value and scan-step records.

#include <array>

#include "remote/language/function_names.h"

namespace romdata {

extern const std::array<remote::FunctionName, remote::kFunctionNameCount> kFunctionNameTable;
extern const std::array<std::uint16_t, remote::kFunctionFieldCount> kFunctionFieldWidth;

}  // namespace romdata
