#pragma once
// The condition interpreter: checks the syntax of a term once, when its rule
// is installed, and evaluates it on a stack of value slots. Both stop at the
// end of the term's span: a term without END_OF_TERM is refused, never read
// beyond. The interpreter reports nothing; its callers report its failures.

#include <cstddef>
#include <cstdint>

#include "kernel/core/framework_call.h"
#include "paramdb/protection/protection_terms.h"

namespace paramdb {

// Syntax error, or a wrong operand kind or index during evaluation.
inline constexpr kernel::Result kTermError = 10542;

inline constexpr std::size_t kMaximumOpenConstructs = 10;

// Operand masks: bit n stands for token OPERAND_0 + n (so bits 4 to 7 for
// WORD_0 to WORD_3).
constexpr std::uint8_t operandBit(std::uint8_t token) {
    return static_cast<std::uint8_t>(1u << (token - Token::OPERAND_0));
}
inline constexpr std::uint8_t kWordOperands = 0xF0;
inline constexpr std::uint8_t kAllOperands = 0xFF;

struct SyntaxFindings {
    std::uint8_t maximumDepth;
    std::uint8_t usedOperands;  // mask of the operand and word tokens read
};

// Answers 1 with the findings, or kTermError.
kernel::Result interpreter_checkSyntax(ConditionTerm term, std::uint8_t expectedResults,
                                       std::uint8_t allowedOperands, SyntaxFindings* findings);

// Answers 1 with the results in the first slots of `results`, kTermError, or
// the failure of a routine, of reading or placing a screen parameter, or of
// a unit conversion.
kernel::Result interpreter_evaluate(ConditionTerm term, ResultStack& results, const OperandSlots& operands,
                                    const InputWords& words);

// Moves `position`, which stands at an IF, to the ELSE that closes that
// construct, passing nested constructs; leaves it unchanged when the term
// ends first.
void interpreter_skipTerm(ConditionTerm term, std::size_t* position);

}  // namespace paramdb
