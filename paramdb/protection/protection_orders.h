#pragma once
// The orders with which the screen-parameter module asks a protection rule
// for the limits, the default or the verdict on a proposed value of one
// element. The caller builds and owns each order; the rule writes its
// results into it.

#include <array>
#include <cstddef>
#include <cstdint>

#include "kernel/core/framework_call.h"

namespace paramdb {

inline constexpr std::size_t kLargestElement = 240;
inline constexpr std::size_t kLargestNumber = 8;
inline constexpr std::intptr_t kNoReference = -1;

// Where one element of a screen parameter lives and how it is held: the
// reference value of a relative conversion.
struct ElementReference {
    std::int16_t unit;  // kernel::kNone: none
    std::uint8_t valueType;
    std::intptr_t address;  // kNoReference: the conversion is absolute
};

struct ParameterCheckOrder {
    kernel::AnswerAddress answerAddress;
    std::uint8_t valueType;  // of the proposed value
    std::int16_t unit;       // of the proposed value; kernel::kNone: none
    std::uint8_t attribute;  // proposed with the value
    std::uint16_t element;
    const void* value;
    std::uint16_t length;    // bytes of the proposed value
    std::uint16_t capacity;  // element size for texts, 0 otherwise
    ElementReference reference;
    std::int16_t verdict;  // written by a deciding rule
    std::int16_t screenParameter;
    std::uint8_t resultValueType;
    std::int16_t resultUnit;
    std::uint8_t resultAttribute;
    std::uint16_t resultElement;
    std::uint16_t resultCount;
    std::array<std::uint8_t, kLargestElement> resultValue;
};

struct ParameterLimitOrder {
    kernel::AnswerAddress answerAddress;
    std::uint8_t valueType;  // in which the limits are wanted
    std::int16_t unit;       // in which the limits are wanted; kernel::kNone: none
    std::uint16_t element;
    ElementReference reference;
    std::uint16_t result;
    std::int16_t screenParameter;
    std::uint8_t resultValueType;
    std::int16_t resultUnit;
    std::uint8_t attribute;  // the element's attribute; a rule may replace it
    std::uint16_t resultElement;
    // The lower limit, then the upper one, each of the size of the wanted type.
    std::array<std::uint8_t, 2 * kLargestNumber> limits;
};

struct ParameterDefaultOrder {
    kernel::AnswerAddress answerAddress;
    ElementReference reference;
    std::uint16_t result;
    std::int16_t screenParameter;
    std::uint8_t valueType;  // in which the default is wanted
    std::int16_t unit;
    std::uint8_t attribute;  // out
    std::uint16_t element;
    std::uint16_t length;  // out: characters of a text, else 1
    std::array<std::uint8_t, kLargestElement> value;
};

}  // namespace paramdb
