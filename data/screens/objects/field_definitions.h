#pragma once
// The fields' stored records: the 509 definitions, the 63 display styles and
// the scroll-limit record, which the Field module installs.

#include "screens/fields/field_definitions.h"

namespace romdata {

extern const screens::FieldDefinitionTable kFieldDefinitions;
extern const screens::FieldStyleTable kFieldStyleTable;
extern const screens::ScrollLimits kScrollLimits;

}  // namespace romdata
