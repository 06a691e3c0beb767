#pragma once
// The record types of the notices' stored tables (data/sequences/notice_tables.h):
// the definitions of the six notices, the class of every user error, the
// call sequence and notice of every class, the answer keys and codes, and
// the next states of the notice machine.

#include <array>
#include <cstddef>
#include <cstdint>

namespace input {

inline constexpr std::size_t kNoticeCount = 6;
inline constexpr std::size_t kAnswerWords = 8;
inline constexpr std::int16_t kFirstUserError = 100;
inline constexpr std::int16_t kLastUserError = 235;
inline constexpr std::size_t kUserErrorClasses = 6;

constexpr bool isNotice(std::int16_t notice) {
    return notice >= 0 && notice < static_cast<std::int16_t>(kNoticeCount);
}

// The notice of system errors, kept in the ring rather than in a stack.
inline constexpr std::int16_t kSystemErrorNotice = 5;

namespace NoticeBehaviour {
inline constexpr std::uint8_t passKeyOn = 0x01;
inline constexpr std::uint8_t answerSender = 0x02;
inline constexpr std::uint8_t beep = 0x04;
inline constexpr std::uint8_t window = 0x08;
}  // namespace NoticeBehaviour

// Bits of an answer word: a duration code selects display time 1, 2 or 3;
// 0x10 is any key; the bits above it are the answer keys 501 to 511.
namespace AnswerWordBits {
inline constexpr std::uint32_t duration = 0x0E;
inline constexpr std::uint32_t answerKeys = ~std::uint32_t{0x1F};
}  // namespace AnswerWordBits

struct NoticeDefinition {
    std::uint8_t behaviour;  // copied into the notice's state at Install
    std::uint8_t kind;
    std::uint8_t selector;  // 0, 1 or 2: machine, stack and resource set
    std::uint16_t tone;
    // Word i lists the events that end the notice with answer i.
    std::array<std::uint32_t, kAnswerWords> answerWords;
};

struct UserErrorClassRecord {
    std::int16_t callSequence;  // kernel::kNone: none
    std::int16_t notice;
};

using NoticeDefinitionTable = std::array<NoticeDefinition, kNoticeCount>;
// Index: user error number - 100.
using UserErrorClassTable = std::array<std::uint16_t, kLastUserError - kFirstUserError + 1>;
using UserErrorClassRecords = std::array<UserErrorClassRecord, kUserErrorClasses>;

// The answer keys 500 to 511 and the bit each stands for in an answer word.
struct AnswerKey {
    std::int16_t value;
    std::uint32_t mask;
};
inline constexpr std::size_t kAnswerKeys = 12;
using AnswerKeyTable = std::array<AnswerKey, kAnswerKeys>;
// The answer code a sender receives for answer index 0..7.
using AnswerCodeTable = std::array<std::uint8_t, kAnswerWords>;

// Display times 1, 2 and 3 in ticks of 10 ms; kNoTimeLimit never ends.
inline constexpr std::size_t kDisplayTimes = 3;
inline constexpr std::uint16_t kNoTimeLimit = 0xFFFF;
using DisplayTimes = std::array<std::uint16_t, kDisplayTimes>;

// The notice machine: 6 idle states that take the 7 inputs, then 25 action
// states that take their action's outcome 0 or 1 (states 24 to 30 are
// reserved and never reached).
inline constexpr std::uint16_t kNoticeIdleStates = 6;
inline constexpr std::uint8_t kNoticeInputs = 7;
inline constexpr std::uint16_t kNoticeActionStates = 25;
inline constexpr std::uint8_t kNoticeOutcomes = 2;
inline constexpr std::size_t kNoticeStates = kNoticeIdleStates + kNoticeActionStates;
using NoticeNextStates =
    std::array<std::uint16_t, std::size_t{kNoticeIdleStates} * kNoticeInputs + std::size_t{kNoticeActionStates} * kNoticeOutcomes>;

// The inputs of the notice machine.
namespace NoticeInput {
enum : std::uint8_t {
    systemError = 0,
    userError = 1,
    key = 2,
    timeOut = 3,
    resume = 4,
    close = 5,
    reserved = 6,
};
}

}  // namespace input
