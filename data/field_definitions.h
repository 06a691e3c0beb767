#pragma once
// The fields' stored records: the 509 definitions, the 63 display styles and
// the scroll-limit record, which the Field module installs.

#include "screens/field_definitions.h"

namespace screens {

extern const FieldDefinitionTable kFieldDefinitions;
extern const FieldStyleTable kFieldStyleTable;
extern const ScrollLimits kScrollLimits;

}  // namespace screens
