#pragma once
// The postfix programs of the condition interpreter: token records, terms
// made of references to shared token records, and the value slots that terms
// push, pop and hand to their routines.
//
// A term is written postfix: values are pushed, routines and conditions take
// them from the top. Conditions read
//     condition IF then-part THEN else-part ELSE
// where conditions may be chained before the IF with ANDIF and ORIF, and an
// else-part may begin with condition ELSIF then-part THEN under the same
// ELSE.

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <variant>

#include "kernel/calculation/calculation.h"
#include "kernel/core/framework_call.h"

namespace paramdb {

namespace Token {
enum : std::uint8_t {
    IF = 0,
    ANDIF = 1,
    ORIF = 2,
    ELSIF = 3,
    THEN = 4,
    ELSE = 5,
    CALL = 6,
    GET_PARAMETER = 7,
    PUT_PARAMETER = 8,
    CONVERT = 9,
    INT16 = 10,
    INT32 = 11,
    DOUBLE = 12,
    FIXED = 13,
    STRING = 14,
    LONG_STRING = 15,
    INT16_TABLE = 16,
    INT32_TABLE = 17,
    DOUBLE_TABLE = 18,
    FIXED_TABLE = 19,
    STRING_TABLE = 20,
    LONG_STRING_TABLE = 21,
    SAVE = 22,
    RESTORE = 23,
    OPERAND_0 = 24,
    OPERAND_1 = 25,
    OPERAND_2 = 26,
    OPERAND_3 = 27,
    WORD_0 = 28,
    WORD_1 = 29,
    WORD_2 = 30,
    WORD_3 = 31,
    END_OF_TERM = 32,
};
}

// Kinds of the values in slots; a slot may also carry any other value-type
// code while a value is converted.
namespace TermKind {
enum : std::uint8_t {
    Int32 = 0,
    Double = 1,
    FixedPoint = 2,
    Int16 = 3,  // also the truth value, 0 false
    Text = 4,
    LongText = 5,
};
}

inline constexpr std::size_t kTextCharacters = 120;
inline constexpr std::size_t kLongTextCharacters = 240;

// One value slot: the kind, then the value from the first byte (texts: a
// length byte, then the characters).
struct TermValue {
    std::uint8_t kind;
    std::array<std::uint8_t, kLongTextCharacters + 1> value;
};

// A slot's value read as a T, and a slot of `kind` holding `value`, its
// bytes as the processor holds them.
template <typename T>
T valueIn(const TermValue& slot) {
    T value;
    std::memcpy(&value, slot.value.data(), sizeof value);
    return value;
}

template <typename T>
TermValue slotOf(std::uint8_t kind, T value) {
    TermValue slot{kind, {}};
    std::memcpy(slot.value.data(), &value, sizeof value);
    return slot;
}

// A routine of a CALL: takes its arguments in the slots from `first` on and
// leaves its results there.
using TermRoutine = kernel::Result (*)(TermValue* first);

struct CallOperand {
    std::uint8_t routineNumber;
    std::uint8_t argumentCount;
    std::uint8_t resultCount;
    TermRoutine routine;
};

struct ParameterReadOperand {
    std::int16_t unit;
    std::uint8_t valueType;
    std::int16_t screenParameter;
    std::uint16_t element;
};

struct ParameterWriteOperand {
    std::int16_t screenParameter;
    std::uint16_t element;
    std::int16_t unit;
    std::uint8_t attribute;
};

struct ConvertOperand {
    std::int16_t sourceUnit;
    std::int16_t targetUnit;
    std::uint8_t targetKind;
};

struct TextOperand {
    std::uint8_t length;
    const char* characters;
};

// The entries of a table lie one after the other, `entrySize` bytes each
// for the text tables.
struct TableOperand {
    std::uint16_t entryCount;
    const void* table;
    std::uint8_t entrySize;
};

using TokenOperand = std::variant<std::monostate, CallOperand, ParameterReadOperand, ParameterWriteOperand,
                                  ConvertOperand, std::int16_t, std::int32_t, double, kernel::FixedPoint,
                                  TextOperand, TableOperand>;

struct TokenRecord {
    std::uint8_t code;
    TokenOperand operand;
};

// A term: references to token records, the last one END_OF_TERM.
using ConditionTerm = std::span<const TokenRecord* const>;

inline constexpr std::size_t kResultSlots = 7;
inline constexpr std::size_t kOperandSlots = 4;
inline constexpr std::size_t kInputWords = 4;

using ResultStack = std::array<TermValue, kResultSlots>;
using OperandSlots = std::array<TermValue, kOperandSlots>;
using InputWords = std::array<std::int16_t, kInputWords>;

}  // namespace paramdb
