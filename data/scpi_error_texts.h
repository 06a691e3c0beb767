#pragma once
// The SCPI error table (indexed by the first byte of a status record) and
// the user texts that refine an error (indexed by its second byte).

#include <array>

#include "remote/language/scpi_vocabulary.h"

namespace romdata {

extern const std::array<const char*, remote::kScpiErrorCount> kScpiErrorTable;
extern const std::array<const char*, remote::kUserTextCount> kUserTextTable;

}  // namespace romdata
