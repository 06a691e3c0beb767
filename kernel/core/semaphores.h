#pragma once
// Semaphor: the framework's five counting semaphores of the operating
// system, addressed by number 0 to 4. Semaphore 0 wakes the dispatcher loop;
// the queue definitions name the others. Semaphor is not in the module
// registry; its users call its method table directly.

#include <array>
#include <cstdint>

#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"
#include "platform/ose/ose.h"

namespace kernel {

inline constexpr std::size_t kSemaphoreCount = 5;
// The semaphore on which the dispatcher loop sleeps.
inline constexpr Instance kDispatcherSemaphore = 0;

struct SemaphoreRecord {
    std::int16_t state;  // 0 free, -1 installed
    ose::SEMAPHORE* handle;
};

namespace SemaphorCode {
enum : Result {
    notInitialised = 1600,
    badSemaphore = 1601,
    badInitInstance = 1606,
    alreadyInstalled = 1611,
};
}

Result semaphor_init(Instance instance, Argument argument);
Result semaphor_install(Instance instance, Argument argument);
Result semaphor_remove(Instance instance, Argument argument);
Result semaphor_tick(Instance instance, Argument argument);
Result semaphor_pend(Instance instance, Argument argument);
// Writes the count into the Result-sized word at the argument's address.
Result semaphor_test(Instance instance, Argument argument);

extern const ModuleDescriptor semaphorDescriptor;

}  // namespace kernel
