#pragma once
// Channel lists: the text of an expression such as "@1,3:5" (the parser
// hands it on without its parentheses) turned into the channel numbers 0
// to 99 it names, by a small table-driven tokenizer of its own.

#include <cstddef>
#include <cstdint>

#include "receiver/status_record.h"

namespace remote {

inline constexpr std::size_t kChannelListCapacity = 255;
inline constexpr std::int64_t kHighestChannel = 99;

struct ChannelList {
    std::uint8_t channel[kChannelListCapacity]{};  // in the order given
    std::uint8_t count = 0;
};

// Token kinds of the tokenizer, one bit each.
inline constexpr std::uint16_t kChannelExclamation = 0x1;
inline constexpr std::uint16_t kChannelRange = 0x2;
inline constexpr std::uint16_t kChannelComma = 0x4;
inline constexpr std::uint16_t kChannelEnd = 0x8;
inline constexpr std::uint16_t kChannelKeyword = 0x10;
inline constexpr std::uint16_t kChannelGroup = 0x20;
inline constexpr std::uint16_t kChannelInvalid = 0x40;
inline constexpr std::uint16_t kChannelAt = 0x80;
inline constexpr std::uint16_t kChannelNumber = 0x100;
inline constexpr std::uint16_t kChannelExponent = 0x200;

inline constexpr std::size_t kChannelTokenSize = 80;

struct ChannelTokenizer {
    const char* text = nullptr;  // NUL-terminated
    std::size_t position = 0;
    std::uint8_t state = 0;
    char tokenText[kChannelTokenSize]{};
    std::uint8_t started = 0;
};

// Reads one token into `kind`; answers 0, or a row of the SCPI error table:
// 10, 15 or 16 for a token that overflows, 3 for an invalid token.
std::int8_t NextChannelToken(ChannelTokenizer& tokenizer, std::uint16_t& kind);

// Fills `list` from `text`; the channels appended before an error stay.
void ParseChannelList(ChannelList& list, const char* text, receiver::StatusRecord& result);

}  // namespace remote
