#pragma once
// The stored tables of the notices: the definitions of the six notices, the
// class of every user error, and the call sequence and notice of every
// class, with the checks that Notice - Init and Notice - Install run over
// them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kernel/framework_call.h"

namespace input {

inline constexpr std::size_t kNoticeCount = 6;
inline constexpr std::size_t kAnswerWords = 8;
inline constexpr std::int16_t kFirstUserError = 100;
inline constexpr std::int16_t kLastUserError = 235;
inline constexpr std::size_t kUserErrorClasses = 6;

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

extern const std::array<NoticeDefinition, kNoticeCount> kNoticeDefinitions;
// Index: user error number - 100.
extern const std::array<std::uint16_t, kLastUserError - kFirstUserError + 1> kUserErrorClassTable;
extern const std::array<UserErrorClassRecord, kUserErrorClasses> kUserErrorClassRecords;

// What Install demands of a notice's definition; kDone when it holds.
kernel::Result checkNoticeDefinition(std::size_t notice, const NoticeDefinition& definition);

// What Init demands of the class table and records; kDone when they hold.
kernel::Result checkUserErrorClasses(std::span<const std::uint16_t> classTable,
                                     std::span<const UserErrorClassRecord> classRecords);

}  // namespace input
