#pragma once
// The 122 parameter types of the command tree.

#include <array>

#include "remote/language/scpi_vocabulary.h"

namespace romdata {

extern const std::array<remote::ScpiParamDescriptor, remote::kParamTypeCount> kScpiParamTypes;

}  // namespace romdata
