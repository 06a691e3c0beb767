#pragma once
// The checks a grouping definition must pass before it is installed.

#include "kernel/core/framework_call.h"
#include "screens/groupings/grouping_definitions.h"

namespace screens::detail {

// 0 when the definition and its elements are sound, else the code of the
// first failing check.
kernel::Result validateGroupingDefinition(const GroupingDefinition& definition);

}  // namespace screens::detail
