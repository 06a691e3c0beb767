/*
 * Turns numbers read from the device into the text of a query's answer. WriteValueQuery finds the
 * row for an id, lets it read the device and hands the value to WriteValue, which writes it in the
 * row's form. WriteLabel serves texts instead of numbers and puts them in quotes. The caller
 * provides a buffer large enough, as no size is passed.
 */
#include "remote/executor/queries/query_values.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "receiver/device/device.h"
#include "remote/executor/command_executor.h"
#include "remote/responses/response_formatting.h"

namespace remote::queries {

namespace {

// Whole units and the fraction's digits of a value counted in 10^-digits.
void writeFixedPoint(std::int64_t value, std::int64_t scale, int digits, char* buffer) {
    // The sign is taken off first, because the division would lose it: -250 at scale 1000 has the
    // whole part 0 and must give -0.250. The scale has to be ten to the power of digits.
    const std::int64_t magnitude = value < 0 ? -value : value;
    std::sprintf(buffer, "%s%" PRId64 ".%0*" PRId64, value < 0 ? "-" : "", magnitude / scale, digits,
                 magnitude % scale);
}

}  // namespace

bool WriteValueQuery(std::span<const ValueQuery> rows, std::int16_t id, const receiver::CDevice& device,
                     char* buffer) {
    for (const ValueQuery& row : rows) {
        if (row.id == id) {
            WriteValue(row.read(device), row.form, row.enumeration, buffer);
            return true;
        }
    }
    // The buffer is untouched when no row matches.
    return false;
}

void WriteValue(std::int64_t value, Form form, std::uint8_t enumeration, char* buffer) {
    switch (form) {
    case Form::unsignedNumber:
        std::sprintf(buffer, "%" PRIu32, static_cast<std::uint32_t>(value));
        return;
    case Form::signedNumber:
        std::sprintf(buffer, "%" PRId64, value);
        return;
    case Form::flag:
        std::strcpy(buffer, value != 0 ? "1" : "0");
        return;
    case Form::enumeration:
        CCommandExecutor::EnumName(buffer, static_cast<std::int32_t>(value), enumeration, false);
        return;
    case Form::milliseconds:
        writeFixedPoint(value, 1000, 3, buffer);
        return;
    case Form::microseconds:
        writeFixedPoint(value, 1000000, 6, buffer);
        return;
    case Form::hundredths:
        HundredthsToText(static_cast<std::int32_t>(value), buffer);
        return;
    }
}

void WriteLabel(const receiver::CDevice& device, void (receiver::CDevice::*read)(char*) const, char* buffer) {
    // At most 39 characters are shown, so with two quotes and the final zero the buffer needs 42
    // bytes.
    constexpr std::size_t kShown = 39;
    char label[64] = "";
    (device.*read)(label);
    const std::size_t length = strnlen(label, kShown);
    buffer[0] = '"';
    std::memcpy(buffer + 1, label, length);
    buffer[length + 1] = '"';
    buffer[length + 2] = '\0';
}

}  // namespace remote::queries
