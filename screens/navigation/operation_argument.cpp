#include "screens/navigation/operation_argument.h"

#include <algorithm>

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

OperationArgumentBytes writeOperationArgument(const OperationCall& call) {
    OperationArgumentBytes bytes{};
    byteorder::store_be16(bytes.data(), static_cast<std::uint16_t>(call.operationWord));
    byteorder::store_be16(bytes.data() + 2, static_cast<std::uint16_t>(call.owner));
    byteorder::store_be16(bytes.data() + 4, static_cast<std::uint16_t>(call.callerValue));
    bytes[6] = call.operationIndex;
    std::copy(call.answerAddress.begin(), call.answerAddress.end(), bytes.begin() + kOperationAnswerOffset);
    bytes[kDrawingModeOffset] = call.drawingMode;
    return bytes;
}

}  // namespace screens
