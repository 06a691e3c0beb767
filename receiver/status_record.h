#pragma once
// The 6-byte status and error record of the whole system: an index into
// the SCPI error table (0 for no error), an index into the user texts (0
// for none) and a value (for the user texts 52, 53 and 61 a frequency in
// Hz). Packed, multi-byte fields big-endian where it leaves the program.

#include <cstdint>

namespace receiver {

struct StatusRecord {
    std::uint8_t errorIndex = 0;
    std::uint8_t userText = 0;
    std::uint32_t value = 0;

    bool operator==(const StatusRecord&) const = default;
};

inline constexpr std::size_t kStatusRecordBytes = 6;

// Error-table indices the modules report with.
inline constexpr std::uint8_t kSettingsConflict = 34;  // '"', -221
inline constexpr std::uint8_t kDataOutOfRange = 35;    // '#', -222
inline constexpr std::uint8_t kHardwareError = 37;     // '%', -240
inline constexpr std::uint8_t kHardwareMissing = 38;   // '&', -241
inline constexpr std::uint8_t kComponentFailure = 59;  // ';', 10

void StoreStatusRecord(std::uint8_t* bytes, const StatusRecord& record);
StatusRecord LoadStatusRecord(const std::uint8_t* bytes);

}  // namespace receiver
