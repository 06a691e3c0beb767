/*
 * Runs a rule's store accesses in order against one shared result: read and writeRun do nothing
 * once it holds a failure, and otherwise replace it with what their service call returned. The
 * typed reads and writes and the copy pass values through small byte buffers and leave the
 * skipping to those two. Nothing clears a failure, so each run of a rule needs a fresh object.
 */
#include "extension/rules/rule_steps.h"

#include <array>
#include <cstring>

#include "extension/core/services.h"
#include "paramdb/store/userbase.h"

namespace extension::rules {

using kernel::argumentOf;

void RuleSteps::read(std::int16_t parameter, std::uint16_t element, std::span<std::uint8_t> value) {
    if (failed()) return;
    paramdb::ValueDescriptor request{element, 1, nullptr, value.data(), static_cast<std::uint16_t>(value.size()), 0};
    result_ = extensionServices().getStored(parameter, argumentOf(&request));
}

// The store reads the buffer only; its descriptor is not const.
kernel::Result RuleSteps::change(std::int16_t parameter, std::uint16_t first, std::uint16_t count,
                                 std::span<const std::uint8_t> bytes, std::uint8_t flags) {
    paramdb::ValueDescriptor request{first, count, nullptr, const_cast<std::uint8_t*>(bytes.data()),
                                     static_cast<std::uint16_t>(bytes.size()), flags};
    // Neither tests nor sets result_: the callers do the test first, and writeUnchecked16 can drop
    // what comes back.
    return extensionServices().changeStored(parameter, argumentOf(&request));
}

std::int16_t RuleSteps::read16(std::int16_t parameter, std::uint16_t element) {
    std::array<std::uint8_t, 2> bytes{};
    read(parameter, element, bytes);
    std::int16_t value = 0;
    // After a failure the value stays 0 whatever the buffer holds; a caller that must tell this
    // from a stored 0 asks failed().
    if (!failed()) std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

std::uint32_t RuleSteps::read32(std::int16_t parameter, std::uint16_t element) {
    std::array<std::uint8_t, 4> bytes{};
    read(parameter, element, bytes);
    std::uint32_t value = 0;
    if (!failed()) std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

void RuleSteps::write16(std::int16_t parameter, std::uint16_t element, std::int16_t value, std::uint8_t flags) {
    std::array<std::uint8_t, 2> bytes{};
    std::memcpy(bytes.data(), &value, sizeof value);
    writeRun(parameter, element, 1, bytes, flags);
}

void RuleSteps::write32(std::int16_t parameter, std::uint16_t element, std::uint32_t value, std::uint8_t flags) {
    std::array<std::uint8_t, 4> bytes{};
    std::memcpy(bytes.data(), &value, sizeof value);
    writeRun(parameter, element, 1, bytes, flags);
}

void RuleSteps::writeRun(std::int16_t parameter, std::uint16_t first, std::uint16_t count,
                         std::span<const std::uint8_t> bytes, std::uint8_t flags) {
    if (failed()) return;
    result_ = change(parameter, first, count, bytes, flags);
}

// The local buffer limits `bytes` to 4; with 2, only its first half is read and written. If the
// read fails, writeRun skips the write, so the zeroed buffer never reaches the target.
void RuleSteps::copy(std::int16_t from, std::uint16_t fromElement, std::int16_t to, std::uint16_t toElement,
                     std::uint16_t bytes, std::uint8_t flags) {
    std::array<std::uint8_t, 4> value{};
    const std::span<std::uint8_t> element(value.data(), bytes);
    read(from, fromElement, element);
    writeRun(to, toElement, 1, element, flags);
}

// Skipped after an earlier failure like the other writes, but its own failure is not recorded, so
// the steps after it still run.
void RuleSteps::writeUnchecked16(std::int16_t parameter, std::uint16_t element, std::int16_t value,
                                 std::uint8_t flags) {
    if (failed()) return;
    std::array<std::uint8_t, 2> bytes{};
    std::memcpy(bytes.data(), &value, sizeof value);
    change(parameter, element, 1, bytes, flags);
}

void RuleSteps::take(kernel::Result result) {
    // An earlier failure stays, so a successful answer cannot hide a store access that failed
    // before it.
    if (!failed()) result_ = result;
}

}  // namespace extension::rules
