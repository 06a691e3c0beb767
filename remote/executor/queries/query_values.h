#pragma once
// The queries that read one value of the receiver object and write it in
// one of a few forms: a table row names the command id, the reader and the
// form, so the tables read like the lists of queries they come from.

#include <cstddef>
#include <cstdint>
#include <span>

namespace receiver {
class CDevice;
}

namespace remote::queries {

// The enumeration tables whose names the queries answer.
namespace Names {
inline constexpr std::uint8_t direction = 1;
inline constexpr std::uint8_t demodulation = 5;
inline constexpr std::uint8_t byteOrder = 6;
inline constexpr std::uint8_t dataFormat = 7;
inline constexpr std::uint8_t registerFormat = 8;
inline constexpr std::uint8_t detector = 10;
inline constexpr std::uint8_t gainMode = 11;
inline constexpr std::uint8_t operatingMode = 17;
inline constexpr std::uint8_t measureTime = 22;
inline constexpr std::uint8_t reference = 23;
inline constexpr std::uint8_t squelchControl = 27;
inline constexpr std::uint8_t toneControl = 28;
inline constexpr std::uint8_t menu = 29;
inline constexpr std::uint8_t colourMap = 30;
inline constexpr std::uint8_t ifpanAverage = 31;
inline constexpr std::uint8_t traceTag = 33;
inline constexpr std::uint8_t rfMode = 34;
inline constexpr std::uint8_t auxMode = 35;
inline constexpr std::uint8_t dscanSpeed = 37;
inline constexpr std::uint8_t slope = 38;
inline constexpr std::uint8_t triggerSource = 39;
inline constexpr std::uint8_t measureMode = 41;
inline constexpr std::uint8_t dscanAverage = 42;
inline constexpr std::uint8_t correction = 43;
inline constexpr std::uint8_t serialMode = 44;
inline constexpr std::uint8_t rts = 45;
inline constexpr std::uint8_t pace = 46;
inline constexpr std::uint8_t parity = 47;
}  // namespace Names

enum class Form : std::uint8_t {
    unsignedNumber,  // 98500000
    signedNumber,    // -10
    flag,            // 1 for any value but 0, else 0
    enumeration,     // the short name of the value's entry in an enumeration table, "?" for none
    milliseconds,    // in seconds with three decimals: 250 gives 0.250
    microseconds,    // in seconds with six decimals: 1500 gives 0.001500
    hundredths,      // two decimals with the sign: 20 gives 0.20, -5 gives -0.05
};

struct ValueQuery {
    std::int16_t id;
    std::int64_t (*read)(const receiver::CDevice& device);
    Form form;
    std::uint8_t enumeration = 0;  // the table of Form::enumeration
};

// A row's reader for a getter of the receiver object without arguments.
template <auto Getter>
std::int64_t Read(const receiver::CDevice& device) {
    return static_cast<std::int64_t>((device.*Getter)());
}

// Writes the answer of the row of `id` into `buffer`; false when no row
// has the id.
bool WriteValueQuery(std::span<const ValueQuery> rows, std::int16_t id, const receiver::CDevice& device,
                     char* buffer);

// The value in the form, into `buffer` (room for 32 characters).
void WriteValue(std::int64_t value, Form form, std::uint8_t enumeration, char* buffer);

// A label parameter between two double-quote characters, cut after 39
// characters, into `buffer`.
void WriteLabel(const receiver::CDevice& device, void (receiver::CDevice::*read)(char*) const, char* buffer);

}  // namespace remote::queries
