#pragma once
// The answer of a check rule: the value the store is to keep and the
// answer code that tells the requester why.

#include <cstdint>

#include "kernel/core/framework_call.h"
#include "paramdb/store/drain_event.h"

namespace extension::rules {

struct AnswerCode {
    std::uint16_t resultClass;
    std::uint16_t code;
};

inline constexpr AnswerCode kAccepted{0, 0};
inline constexpr AnswerCode kRefused{2, 0};
inline constexpr AnswerCode kRefusedWithNotice{2, 5};
inline constexpr AnswerCode kRefusedBelowLowest{2, 1};

kernel::Result answerCheck(const paramdb::DrainEvent& event, std::int16_t value, AnswerCode answerCode);

}  // namespace extension::rules
