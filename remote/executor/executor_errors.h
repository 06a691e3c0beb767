#pragma once
// The rows of the SCPI error table that the executor reports, and the
// user texts it adds to them.

#include <cstdint>

#include "receiver/status_record.h"

namespace remote {

namespace ScpiError {
inline constexpr std::uint8_t commandError = 1;             // -100
inline constexpr std::uint8_t invalidSeparator = 4;         // -103
inline constexpr std::uint8_t parameterNotAllowed = 7;      // -108
inline constexpr std::uint8_t missingParameter = 8;         // -109
inline constexpr std::uint8_t headerSeparator = 9;          // -111
inline constexpr std::uint8_t undefinedHeader = 11;         // -113
inline constexpr std::uint8_t suffixOutOfRange = 13;        // -114
inline constexpr std::uint8_t numericDataNotAllowed = 17;   // -128
inline constexpr std::uint8_t invalidCharacterData = 22;    // -141
inline constexpr std::uint8_t blockDataNotAllowed = 29;     // -168
inline constexpr std::uint8_t settingsConflict = 34;        // -221
inline constexpr std::uint8_t dataOutOfRange = 35;          // -222
inline constexpr std::uint8_t hardwareMissing = 38;         // -241
inline constexpr std::uint8_t massStorageError = 39;        // -250
}  // namespace ScpiError

namespace UserText {
inline constexpr std::uint8_t valueTooLow = 2;
inline constexpr std::uint8_t valueTooHigh = 3;
inline constexpr std::uint8_t fileSystemBusy = 77;
}  // namespace UserText

inline receiver::StatusRecord ScpiFailure(std::uint8_t error, std::uint8_t userText = 0) {
    return receiver::StatusRecord{error, userText, 0};
}

}  // namespace remote
