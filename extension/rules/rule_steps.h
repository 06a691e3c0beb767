#pragma once
// How a rule reads and writes the parameter store: one element (or one run
// of elements) per call, through the stored-value services. Once a call has
// failed the steps that follow are skipped, so a rule reads as the list of
// its steps and still ends with the first failure.

#include <cstdint>
#include <span>

#include "kernel/core/framework_call.h"

namespace extension::rules {

namespace RuleChange {
// Stored, saved and reported; the written parameter's value drain is not told.
inline constexpr std::uint8_t kept = 0x0F;
// Stored and reported only.
inline constexpr std::uint8_t shown = 0x0D;
// As kept, and the written parameter's value drain is told.
inline constexpr std::uint8_t chained = 0x1F;
}  // namespace RuleChange

class RuleSteps {
public:
    // 0 once a step has failed.
    std::int16_t read16(std::int16_t parameter, std::uint16_t element = 0);
    std::uint32_t read32(std::int16_t parameter, std::uint16_t element = 0);
    void write16(std::int16_t parameter, std::uint16_t element, std::int16_t value, std::uint8_t flags);
    void write32(std::int16_t parameter, std::uint16_t element, std::uint32_t value, std::uint8_t flags);
    // `count` elements from `first` on, taken from `bytes`.
    void writeRun(std::int16_t parameter, std::uint16_t first, std::uint16_t count, std::span<const std::uint8_t> bytes,
                  std::uint8_t flags);
    // A 2- or 4-byte element copied from one parameter element to another.
    void copy(std::int16_t from, std::uint16_t fromElement, std::int16_t to, std::uint16_t toElement,
              std::uint16_t bytes, std::uint8_t flags);
    // A write whose result the rule does not look at.
    void writeUnchecked16(std::int16_t parameter, std::uint16_t element, std::int16_t value, std::uint8_t flags);
    // The result of a step that is no store access (an answer).
    void take(kernel::Result result);

    bool failed() const { return kernel::isFailure(result_); }
    kernel::Result result() const { return result_; }

private:
    void read(std::int16_t parameter, std::uint16_t element, std::span<std::uint8_t> value);
    kernel::Result change(std::int16_t parameter, std::uint16_t first, std::uint16_t count,
                          std::span<const std::uint8_t> bytes, std::uint8_t flags);

    kernel::Result result_ = kernel::kDone;
};

}  // namespace extension::rules
