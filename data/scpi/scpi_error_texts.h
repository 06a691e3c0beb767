#pragma once
// The SCPI error table, indexed by the first byte of a status record. The
// user texts that refine an error (its second byte) are data/modules/user_texts.h.

#include <array>

#include "data/modules/user_texts.h"
#include "remote/language/scpi_vocabulary.h"

namespace romdata {

extern const std::array<const char*, remote::kScpiErrorCount> kScpiErrorTable;

}  // namespace romdata
