#pragma once
// The signals of a session's status part: error messages from the parser
// and the executor, register queries, settings and updates, clear, preset
// and the start of the tree. Each begins with the common message head.

#include <cstdint>

#include "receiver/runtime/generic_message.h"
#include "receiver/status_record.h"

namespace remote {

inline constexpr ose::SIGSELECT SIG_SCPI_ERROR = 0x110000;
inline constexpr ose::SIGSELECT SIG_STATUS_ERROR_QUERY = 0x110001;
inline constexpr ose::SIGSELECT SIG_STATUS_QUERY = 0x110002;
inline constexpr ose::SIGSELECT SIG_STATUS_IST_QUERY = 0x110003;
inline constexpr ose::SIGSELECT SIG_STATUS_UPDATE = 0x110004;
inline constexpr ose::SIGSELECT SIG_STATUS_SETTING = 0x110005;
inline constexpr ose::SIGSELECT SIG_STATUS_CLEAR = 0x110006;
inline constexpr ose::SIGSELECT SIG_STATUS_PRESET = 0x110007;
inline constexpr ose::SIGSELECT SIG_STATUS_INIT = 0x110008;

inline constexpr std::size_t kErrorMessageTextSize = 46;

// An error for the queue: a row of the SCPI error table and a detail text
// of at most 45 characters (empty: no text).
struct CErrorMessage : receiver::CGenericMessage {
    std::uint8_t errorIndex;
    char text[kErrorMessageTextSize];

    // Copies at most 45 characters of `detail`; none gives no text.
    CErrorMessage(std::uint8_t index, const char* detail);
};

// The detail text of a status record for the error queue: its user text,
// with the frequency in MHz appended for the three texts that carry one
// when it fits; null for a record without a user text (0, or none of the
// table's). `text` takes the detail.
inline constexpr std::size_t kStatusDetailBytes = kErrorMessageTextSize + 16;
const char* StatusRecordDetail(const receiver::StatusRecord& record, char (&text)[kStatusDetailBytes]);

// A message without payload (error query, ist query, clear, preset, init).
struct StatusMessage : receiver::CGenericMessage {
    explicit StatusMessage(ose::SIGSELECT number) : receiver::CGenericMessage(number) {}
};

struct StatusQueryMessage : receiver::CGenericMessage {
    std::uint8_t registerNumber;
    std::uint8_t part;
    StatusQueryMessage(std::uint8_t number, std::uint8_t registerPart)
        : receiver::CGenericMessage(SIG_STATUS_QUERY), registerNumber(number), part(registerPart) {}
};

struct StatusSettingMessage : receiver::CGenericMessage {
    std::uint8_t registerNumber;
    std::uint8_t part;
    std::uint16_t value;
    StatusSettingMessage(std::uint8_t number, std::uint8_t registerPart, std::uint16_t newValue)
        : receiver::CGenericMessage(SIG_STATUS_SETTING), registerNumber(number), part(registerPart),
          value(newValue) {}
};

// Condition bits to set and to clear in one register. Order 0 clears
// first, any other order sets first, so that a bit given in both is a
// pulse through the positive filter.
struct StatusUpdate {
    std::int8_t registerNumber;
    std::uint16_t setBits;
    std::uint16_t clearBits;
    std::uint16_t order;
};

struct StatusUpdateMessage : receiver::CGenericMessage {
    StatusUpdate update;
    explicit StatusUpdateMessage(const StatusUpdate& change)
        : receiver::CGenericMessage(SIG_STATUS_UPDATE), update(change) {}
};

}  // namespace remote
