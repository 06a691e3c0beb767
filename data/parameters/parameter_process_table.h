#pragma once
// The ROM table of the 264 parameter processes, indexed by process number:
// the drain processes 0 to 258 of the receiver parameters (value, limit and
// check processes, numbered in parameter order) and the system-event
// processes 259 to 263.

#include <array>

#include "paramdb/processes/prcsim_records.h"

namespace romdata {

extern const std::array<paramdb::ProcessDescriptor, paramdb::kProcessCount> kParameterProcessTable;

}  // namespace romdata
