/*
 * Names the rows of the error table as one-byte indices, and the user texts that can accompany
 * them, for the status records the executor fills in. The index stored in a record is the row; the
 * SCPI number sits in the comment beside each constant. Row 0 is left free here because an
 * errorIndex of 0 means success. ScpiFailure builds a complete record from a row and an optional
 * text.
 */
#pragma once
// The rows of the SCPI error table that the executor reports, and the
// user texts it adds to them.

#include <cstdint>

#include "receiver/status_record.h"

namespace remote {

namespace ScpiError {
inline constexpr std::uint8_t commandError = 1;             // -100
inline constexpr std::uint8_t syntaxError = 3;              // -102
inline constexpr std::uint8_t invalidSeparator = 4;         // -103
inline constexpr std::uint8_t parameterNotAllowed = 7;      // -108
inline constexpr std::uint8_t missingParameter = 8;         // -109
inline constexpr std::uint8_t headerSeparator = 9;          // -111
inline constexpr std::uint8_t undefinedHeader = 11;         // -113
// Rows do not follow the SCPI numbers evenly: -113 is row 11 but -114 is row 13. A row therefore
// cannot be computed from its number and has to be looked up.
inline constexpr std::uint8_t suffixOutOfRange = 13;        // -114
inline constexpr std::uint8_t numericDataNotAllowed = 17;   // -128
inline constexpr std::uint8_t invalidCharacterData = 22;    // -141
inline constexpr std::uint8_t characterDataNotAllowed = 25; // -148
inline constexpr std::uint8_t invalidStringData = 26;       // -151
inline constexpr std::uint8_t stringDataNotAllowed = 27;    // -158
inline constexpr std::uint8_t invalidBlockData = 28;        // -161
inline constexpr std::uint8_t blockDataNotAllowed = 29;     // -168
inline constexpr std::uint8_t expressionDataNotAllowed = 31; // -178
inline constexpr std::uint8_t executionError = 32;          // -200
inline constexpr std::uint8_t settingsConflict = 34;        // -221
inline constexpr std::uint8_t dataOutOfRange = 35;          // -222
inline constexpr std::uint8_t hardwareMissing = 38;         // -241
inline constexpr std::uint8_t massStorageError = 39;        // -250
inline constexpr std::uint8_t mediaFull = 40;               // -254
inline constexpr std::uint8_t directoryFull = 41;           // -255
inline constexpr std::uint8_t fileNameNotFound = 42;        // -256
inline constexpr std::uint8_t fileNameError = 43;           // -257
inline constexpr std::uint8_t mediaProtected = 44;          // -258
inline constexpr std::uint8_t nameAlreadyExists = 46;       // -293
// Positive numbers are the range SCPI leaves to the device itself.
inline constexpr std::uint8_t deviceDependent = 57;         // 1
inline constexpr std::uint8_t busError = 58;                // 2 "I2C-Bus error"
}  // namespace ScpiError

namespace UserText {
inline constexpr std::uint8_t valueTooLow = 2;
inline constexpr std::uint8_t valueTooHigh = 3;
inline constexpr std::uint8_t memoryEmpty = 17;
inline constexpr std::uint8_t memoryIndexTooHigh = 18;
inline constexpr std::uint8_t fileSystemBusy = 77;
}  // namespace UserText

// A userText of 0 means the error goes without an added text.
inline receiver::StatusRecord ScpiFailure(std::uint8_t error, std::uint8_t userText = 0) {
    return receiver::StatusRecord{error, userText, 0};
}

}  // namespace remote
