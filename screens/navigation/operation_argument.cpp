/*
 * Picks the operation word, the answer address and the drawing mode out of the packed record
 * behind an argument, which must point to 21 readable bytes.
 */
#include "screens/navigation/operation_argument.h"

#include "kernel/sequences/stored_answer_address.h"
#include "platform/byteorder/byte_order.h"

namespace screens {

namespace {
constexpr std::size_t kDrawingModeOffset = 20;
}  // namespace

OperationArgument readOperationArgument(kernel::Argument argument) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(argument);
    return {static_cast<std::int16_t>(byteorder::load_be16(bytes)),
            kernel::decodeAnswerAddress(bytes + kOperationAnswerOffset), bytes[kDrawingModeOffset]};
}

}  // namespace screens
