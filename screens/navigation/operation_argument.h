#pragma once
// The argument that navigation methods and softkey operations receive: 21
// packed big-endian bytes, as stored call sequences and the key automaton
// pass them. Of it the screen objects read the operation word (i16 at byte
// 0), the answer address (bytes 11 to 19) and the drawing mode (byte 20).

#include <array>
#include <cstddef>
#include <cstdint>

#include "kernel/core/framework_call.h"

namespace screens {

inline constexpr std::size_t kOperationArgumentBytes = 21;
// Where the answer address lies in them.
inline constexpr std::size_t kOperationAnswerOffset = 11;
using OperationArgumentBytes = std::array<std::uint8_t, kOperationArgumentBytes>;

struct OperationArgument {
    std::int16_t operationWord;
    kernel::AnswerAddress answerAddress;
    std::uint8_t drawingMode;
};

// The fields of the 21 bytes at `argument`.
OperationArgument readOperationArgument(kernel::Argument argument);

// The empty answer address {-2, 0xFF, -6, 0}: nobody is answered.
inline constexpr kernel::AnswerAddress kNoAnswer{kernel::kNobodyAnswered, 0xFF, kernel::kNone, 0};

}  // namespace screens
