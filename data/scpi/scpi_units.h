#pragma once
// The 7 unit-suffix tables, reached by table number.

#include <array>

#include "remote/language/scpi_vocabulary.h"

namespace romdata {

extern const std::array<const remote::ScpiUnitEntry*, remote::kUnitTableCount> kScpiUnitTables;

}  // namespace romdata
