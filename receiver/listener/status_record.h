#pragma once
// The status and error record that module drivers, scans, the receiver
// object and the remote control pass around: an index into the remote
// control's SCPI error table (0 no error), an index into the user texts
// (0 none), and a value (for the user texts 52, 53 and 61 a frequency in
// Hz, shown as whole MHz).

#include <cstdint>

namespace receiver {

struct StatusRecord {
    std::uint8_t errorIndex;
    std::uint8_t userText;
    std::uint32_t value;

    bool operator==(const StatusRecord&) const = default;
};

// Error-table rows the receiver side reports.
namespace ErrorRow {
inline constexpr std::uint8_t dataOutOfRange = 35;  // -222 "Data out of range"
}  // namespace ErrorRow

}  // namespace receiver
