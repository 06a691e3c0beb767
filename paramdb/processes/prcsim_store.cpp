/*
 * Forwards five operations of the process code to the store by slot number. Each wrapper turns its
 * typed pointer into a kernel argument and goes through one helper, which joins the slot to the
 * store's module number. The registry's answer comes back unchanged, so callers must judge
 * failures themselves. No state is kept here.
 */
#include "paramdb/processes/prcsim_store.h"

#include "kernel/core/module_registry.h"

namespace paramdb::store {
namespace {

namespace Slot {
// The call is made by number alone, so these must match the slots of the registered module.
constexpr std::uint8_t getReference = 5;
constexpr std::uint8_t getValue = 6;
constexpr std::uint8_t changeValue = 8;
constexpr std::uint8_t sendResult = 11;
constexpr std::uint8_t sendSystemError = 12;
}  // namespace Slot

kernel::Result call(std::uint8_t slot, std::int16_t parameter, kernel::Argument argument) {
    return kernel::callRegistered({kUserbaseModule, slot}, parameter, argument);
}

}  // namespace

kernel::Result getReference(std::int16_t parameter, ParameterReference* reference) {
    return call(Slot::getReference, parameter, kernel::argumentOf(reference));
}

kernel::Result getValue(std::int16_t parameter, ValueDescriptor* values) {
    return call(Slot::getValue, parameter, kernel::argumentOf(values));
}

kernel::Result changeValue(std::int16_t parameter, ValueDescriptor* values) {
    return call(Slot::changeValue, parameter, kernel::argumentOf(values));
}

kernel::Result sendResult(std::int16_t parameter, const DrainResult* result) {
    return call(Slot::sendResult, parameter, kernel::argumentOf(result));
}

kernel::Result sendSystemError(std::int16_t parameter, const kernel::ErrorRecord* record) {
    return call(Slot::sendSystemError, parameter, kernel::argumentOf(record));
}

}  // namespace paramdb::store
