#pragma once
// The checks a field definition must pass before the field is installed.

#include "kernel/core/framework_call.h"
#include "screens/fields/field_definitions.h"

namespace screens::detail {

// 0 when the definition, its six styles and its scroll record are sound,
// else the code of the first failing check.
kernel::Result validateFieldDefinition(const FieldDefinition& definition);

}  // namespace screens::detail
