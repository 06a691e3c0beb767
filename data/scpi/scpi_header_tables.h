#pragma once
// The command tree's 120 header tables, reached by table number.

#include <array>

#include "remote/language/scpi_vocabulary.h"

namespace romdata {

extern const std::array<const remote::ScpiNode*, remote::kHeaderTableCount> kScpiHeaderTables;

}  // namespace romdata
