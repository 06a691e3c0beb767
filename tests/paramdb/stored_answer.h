#pragma once
// Answer routines that tests name in the stored form of an AnswerAddress,
// which can only name a module method: the routine becomes the one slot of
// a test module, entered in the registry until the next call.

#include <array>

#include "kernel/core/module_registry.h"
#include "kernel/sequences/stored_answer_address.h"

namespace paramdb::testing {

inline constexpr std::uint8_t kTestAnswerModule = 93;

inline kernel::StoredAnswerAddress storedAnswerTo(kernel::Method routine, kernel::Instance instance,
                                                  std::uint16_t tag) {
    static std::array<kernel::Method, 1> slots{};
    static kernel::ModuleDescriptor descriptor{};
    slots[0] = routine;
    descriptor = kernel::describeModule(kernel::kModuleKind, 0, slots);
    kernel::registerModule(kTestAnswerModule, &descriptor);
    return kernel::storedAnswerAddress(kernel::CallIdentifier{kTestAnswerModule, 0}, instance, tag);
}

}  // namespace paramdb::testing
