#pragma once
// The 49 enumerations of character data, reached by table number.

#include <array>

#include "remote/language/scpi_vocabulary.h"

namespace romdata {

extern const std::array<const remote::ScpiEnumEntry*, remote::kEnumTableCount> kScpiEnumerations;

}  // namespace romdata
