#pragma once
// What the standard bodies share: the check of the event they start with,
// the empty answer that ends an event, and the two words of the scratch
// area that some of them keep.

#include <cstdint>
#include <cstring>
#include <source_location>

#include "kernel/core/framework_call.h"
#include "paramdb/processes/prcsim.h"

namespace paramdb::body {

// Every body expects the first call of its process for the event.
inline constexpr std::uint32_t kFirstCall = 0;

// Checks the event: its kind and the type of its parameter are tested only
// when given.
inline kernel::Result checkEvent(const DrainEvent* event, const ProcessControl* control,
                                 const std::uint8_t* kind, const std::uint32_t* mask) {
    return valuetype_checkEvent(event, control, kind, &kFirstCall, mask);
}

// Ends the event with no data and status 0.
inline kernel::Result answerEmpty() {
    const ProcessAnswer empty{nullptr, {0, 0, 0}, 0, nullptr, nullptr, 0};
    return prcsim_return(&empty);
}

// The scratch area holds two unsigned 32-bit words.
inline std::uint32_t scratchWord(const Scratch& scratch, std::size_t index) {
    std::uint32_t word = 0;
    std::memcpy(&word, scratch.data() + index * sizeof word, sizeof word);
    return word;
}

inline void setScratchWord(Scratch& scratch, std::size_t index, std::uint32_t word) {
    std::memcpy(scratch.data() + index * sizeof word, &word, sizeof word);
}

// A body's answer: its failures are reported under its name, with the
// instance given, before they are answered.
inline kernel::Result answered(kernel::Result result, const kernel::OperationName& name, std::int16_t instance,
                               std::source_location where = std::source_location::current()) {
    return kernel::report(result, name, instance, kernel::kNoArgument, where);
}

}  // namespace paramdb::body
