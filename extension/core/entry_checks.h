#pragma once
// The answer routines that finish the Extension's checks of entered values
// and its test-start transfers. Each is reached through an AnswerAddress
// with module 129: i16 r(instance, AnswerRecord).

#include <array>
#include <cstdint>

#include "kernel/core/framework_call.h"
#include "paramdb/protection/protection_orders.h"

namespace extension {

// The outcome of a check as the Extension passes it to its own answer
// routine when the check was decided at once (answer kind 10). A check the
// store decided arrives as the store's answer message instead.
struct CheckResult {
    std::uint16_t verdict;  // 0 accepted; bits 5..9 name the user error
    std::uint8_t valueType;
    std::int16_t unit;
    std::uint16_t element;
    alignas(8) std::array<std::uint8_t, 8> value;
};

inline constexpr std::uint8_t kOwnAnswerKind = kernel::kAnswerKindDone;

// The user error that a refusing verdict names.
constexpr std::int16_t userErrorOf(std::uint16_t verdict) {
    return static_cast<std::int16_t>(129 + ((verdict >> 5) & 31));
}

// The outcome a check decided at once left in its order.
CheckResult checkResultOf(const paramdb::ParameterCheckOrder& order);

// Reads the check outcome an AnswerRecord carries; false when it carries
// none that can be read.
bool readCheckResult(const kernel::AnswerRecord& answer, CheckResult& result);

// Places the value a check accepted and sends it to the receiver.
kernel::Result placeChecked(std::int16_t parameter, const CheckResult& result);

// Instance: the checked parameter; the answer word is the proposed value
// (the run value for the scan runs).
kernel::Result extension_checkAnswer(kernel::Instance instance, kernel::Argument argument);
// Where a transfer of PAR_TEST_START is answered.
kernel::AnswerAddress testStartAnswer();
// Instance: PAR_TEST_START.
kernel::Result extension_transferAnswer(kernel::Instance instance, kernel::Argument argument);

}  // namespace extension
