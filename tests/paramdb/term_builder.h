/*
 * Turns a braced list of tokens into a condition term for a test. The free functions pair token
 * codes with their operands, and Program copies those records and keeps pointers to its own
 * copies. A term is therefore usable only while its Program lives, and dropping the last token
 * needs a program that has at least one.
 */
#pragma once
// Terms of the condition interpreter written in tests: a program owns its
// token records and lists references to them in order.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "paramdb/protection/protection_terms.h"

namespace paramdb::testing {

class Program {
public:
    Program(std::initializer_list<TokenRecord> tokens) : records_(tokens) {
        // Pointers are taken once all records are in place; a vector that grew afterwards could
        // move them.
        for (const TokenRecord& record : records_) {
            references_.push_back(&record);
        }
    }
    // A copied list would still point at the records of the source Program.
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    ConditionTerm term() const { return references_; }
    // The term without its last token.
    ConditionTerm withoutLast() const { return term().first(references_.size() - 1); }

private:
    std::vector<TokenRecord> records_;
    std::vector<const TokenRecord*> references_;
};

inline TokenRecord op(std::uint8_t code) { return {code, {}}; }
inline TokenRecord int16(std::int16_t value) { return {Token::INT16, value}; }
inline TokenRecord int32(std::int32_t value) { return {Token::INT32, value}; }
inline TokenRecord real(double value) { return {Token::DOUBLE, value}; }
inline TokenRecord fixed(std::int32_t integer, std::int32_t fraction) {
    return {Token::FIXED, kernel::FixedPoint{integer, fraction}};
}
inline TokenRecord text(const char* characters) {
    return {Token::STRING, TextOperand{static_cast<std::uint8_t>(std::strlen(characters)), characters}};
}
inline TokenRecord call(TermRoutine routine, std::uint8_t arguments = 2, std::uint8_t results = 1) {
    return {Token::CALL, CallOperand{0, arguments, results, routine}};
}
inline TokenRecord convert(std::int16_t from, std::int16_t to, std::uint8_t kind) {
    return {Token::CONVERT, ConvertOperand{from, to, kind}};
}
inline TokenRecord end() { return op(Token::END_OF_TERM); }

}  // namespace paramdb::testing
