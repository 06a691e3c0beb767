/*
 * Defines the numbers and message layouts by which other processes hand work to the output part. A
 * receiver picks the type to cast to from the signal number alone, so number and layout must stay
 * paired. The trace messages fix their number in the constructor, while the event and output
 * messages take it from the sender because several signals share one layout.
 */
#pragma once
// The signals of a session's output part (0x140000 to 0x14000D). Each
// begins with the common message head; the output texts travel as the
// address of the caller's text, which stays valid because those signals
// are called, not posted.

#include <cstdint>

#include "receiver/runtime/generic_message.h"

namespace remote {

// Discard, begin and end stand in the same order as the events 0, 1 and 2 of
// CRemoteSession::OnMessageEvent: 0x140002 - 0x140000 = 2 for end.
inline constexpr ose::SIGSELECT SIG_SESSION_DISCARD = 0x140000;
inline constexpr ose::SIGSELECT SIG_SESSION_BEGIN = 0x140001;
inline constexpr ose::SIGSELECT SIG_SESSION_END = 0x140002;
inline constexpr ose::SIGSELECT SIG_SESSION_OUTPUT = 0x140003;
inline constexpr ose::SIGSELECT SIG_SESSION_OUTPUT_CONTINUED = 0x140004;
inline constexpr ose::SIGSELECT SIG_SESSION_STATUS_BYTE = 0x140005;
inline constexpr ose::SIGSELECT SIG_SESSION_TRACE_DATA = 0x140006;
inline constexpr ose::SIGSELECT SIG_SESSION_TRACE_QUERY = 0x140007;
inline constexpr ose::SIGSELECT SIG_SESSION_TRACE_CLEAR = 0x140008;
inline constexpr ose::SIGSELECT SIG_SESSION_TRACE_LIMIT = 0x140009;
inline constexpr ose::SIGSELECT SIG_SESSION_TRACE_LIMIT_QUERY = 0x14000A;
inline constexpr ose::SIGSELECT SIG_SESSION_TRACE_POINTS_QUERY = 0x14000B;
inline constexpr ose::SIGSELECT SIG_SESSION_PANORAMA_DATA = 0x14000C;
inline constexpr ose::SIGSELECT SIG_SESSION_CLOSE = 0x14000D;

// Discard, begin, end, status byte and close.
struct SessionEventMessage : receiver::CGenericMessage {
    // Carries nothing beyond the number, so the number alone tells the receiver what happened.
    explicit SessionEventMessage(ose::SIGSELECT number) : receiver::CGenericMessage(number) {}
};

struct SessionOutputMessage : receiver::CGenericMessage {
    SessionOutputMessage(ose::SIGSELECT number, const char* outputText, std::uint32_t outputLength)
        : receiver::CGenericMessage(number), text(outputText), length(outputLength) {}
    // Only the address is kept, so a sender that went on before the text was used could leave it
    // pointing at reused storage.
    const char* text;
    // 32 bits wide, though the request operations take a std::size_t.
    std::uint32_t length;
};

struct TraceQueryMessage : receiver::CGenericMessage {
    TraceQueryMessage(std::uint32_t queriedTrace, std::uint8_t inAscii, std::uint8_t inSwappedOrder)
        : receiver::CGenericMessage(SIG_SESSION_TRACE_QUERY), trace(queriedTrace), ascii(inAscii),
          swapped(inSwappedOrder) {}
    std::uint32_t trace;
    std::uint8_t ascii;
    // Matters only for the PACKed form, that is when ascii is 0.
    std::uint8_t swapped;
};

struct TraceClearMessage : receiver::CGenericMessage {
    explicit TraceClearMessage(std::uint32_t clearedTrace)
        : receiver::CGenericMessage(SIG_SESSION_TRACE_CLEAR), trace(clearedTrace) {}
    std::uint32_t trace;  // 0 to 2; any other value: all three
};

struct TraceLimitMessage : receiver::CGenericMessage {
    // Stores the percentage as given; the range 0 to 100 is not checked here.
    TraceLimitMessage(std::uint16_t limitedTrace, std::uint16_t limitPercent)
        : receiver::CGenericMessage(SIG_SESSION_TRACE_LIMIT), trace(limitedTrace), percent(limitPercent) {}
    std::uint16_t trace;
    std::uint16_t percent;
};

struct TraceLimitQueryMessage : receiver::CGenericMessage {
    explicit TraceLimitQueryMessage(std::uint16_t queriedTrace)
        : receiver::CGenericMessage(SIG_SESSION_TRACE_LIMIT_QUERY), trace(queriedTrace) {}
    std::uint16_t trace;
};

struct TracePointsQueryMessage : receiver::CGenericMessage {
    TracePointsQueryMessage(std::uint16_t queriedTrace, std::int16_t pointSelector)
        : receiver::CGenericMessage(SIG_SESSION_TRACE_POINTS_QUERY), trace(queriedTrace), selector(pointSelector) {}
    std::uint16_t trace;
    // Signed because of -1: held in an unsigned 16-bit field it would widen to 65535 and no longer
    // match the selector for the records held.
    std::int16_t selector;  // -1 records held, 0 none, 1 capacity
};

}  // namespace remote
