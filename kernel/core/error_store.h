#pragma once
// Returns: the one place that keeps the reports of failing framework
// operations. The first nine reports after start-up are kept in a small
// ring; the tenth slot takes an overflow entry and the store freezes, so the
// oldest reports are never overwritten. Codes that are expected in normal
// operation are skipped. Returns is not in the module registry; reporters
// call slot 6 of its method table directly.

#include <array>
#include <cstddef>
#include <cstdint>

#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"

namespace kernel {

// A report, built by the failing operation and passed by address.
struct ErrorRecord {
    Result code;
    std::uint8_t reserved;  // set to 0 by the reporter, copied unchanged
    const char* source;     // the reporting module's source file name
    std::uint32_t line;
    const char* label;      // "Module - Operation"
    Instance instance;      // as the failing call was given it
    std::intptr_t extra;    // as a rule the failing call's argument
};

inline constexpr std::size_t kSourceNameCharacters = 80;
inline constexpr std::size_t kLabelCharacters = 119;

// A stored copy of a report, texts included (cut to length, NUL-padded).
struct ErrorStoreEntry {
    Result code;
    std::uint8_t reserved;
    std::array<char, kSourceNameCharacters + 1> source;
    std::uint32_t line;
    std::array<char, kLabelCharacters + 1> label;
    Instance instance;
    std::intptr_t extra;
};

inline constexpr std::size_t kErrorStoreSlots = 10;

struct ErrorStore {
    std::int16_t installed;    // -1 once returns_init has run
    std::uint16_t readIndex;   // the oldest entry
    std::uint16_t writeIndex;  // the slot the next report goes to
    std::array<ErrorStoreEntry, kErrorStoreSlots> entries;
    std::uint8_t frozen;       // 1 after the overflow entry was written
};

namespace ReturnsCode {
enum : Result {
    notStored = 25001,
    wrongArguments = 25004,
    noOperation = 25005,
};
}

// Codes expected in normal operation; reports of them are not stored.
inline constexpr std::array<Result, 18> ErrorIgnoreList{
    10908, 10798, 4352, 4351, 3525, 3520, 3359, 3131, 2402,
    2199,  1724,  1722, 1519, 1508, 1407, 1322, 1240, 1000};

Result returns_init(Instance instance, Argument argument);
Result returns_install(Instance instance, Argument argument);
Result returns_remove(Instance instance, Argument argument);
Result returns_reset(Instance instance, Argument argument);
Result returns_error(Instance instance, Argument argument);
Result returns_storeSystemError(Instance instance, Argument argument);
Result returns_peekError(Instance instance, Argument argument);
Result returns_registerRequest(Instance instance, Argument argument);

extern const ModuleDescriptor returnsDescriptor;

// The store as it stands, for read-out after the fact.
const ErrorStore& errorStore();

}  // namespace kernel
