#pragma once
// The groupings' stored records: the 28 definitions with their runs of
// elements and the styles they share, which the GROUPING module installs.

#include "screens/groupings/grouping_definitions.h"

namespace romdata {

extern const screens::GroupingDefinitionTable kGroupingDefinitions;

}  // namespace romdata
