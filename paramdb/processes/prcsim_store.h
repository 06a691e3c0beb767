#pragma once
// The store's methods that the process engine and the process bodies call.
// They reach the store through its method table in the module registry, as
// the receiver side does, so that the processes work with whatever module
// is registered as the store.

#include <cstdint>

#include "kernel/core/error_store.h"
#include "kernel/core/framework_call.h"
#include "paramdb/store/drain_event.h"
#include "paramdb/store/userbase.h"

namespace paramdb::store {

// Answers 1 with the reference filled in.
kernel::Result getReference(std::int16_t parameter, ParameterReference* reference);
// Answers 1 with the values filled in.
kernel::Result getValue(std::int16_t parameter, ValueDescriptor* values);
kernel::Result changeValue(std::int16_t parameter, ValueDescriptor* values);
kernel::Result sendResult(std::int16_t parameter, const DrainResult* result);
kernel::Result sendSystemError(std::int16_t parameter, const kernel::ErrorRecord* record);

}  // namespace paramdb::store
