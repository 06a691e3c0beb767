/*
 * Turns the nine packed bytes of a stored answer address into one that can be called; a routine
 * that names no method slot becomes translator_error.
 */
#include "kernel/sequences/stored_answer_address.h"

#include "kernel/core/module_registry.h"
#include "kernel/core/translator.h"
#include "platform/byteorder/byte_order.h"

namespace kernel {

AnswerAddress decodeAnswerAddress(const std::uint8_t* bytes) {
    const std::uint32_t routine = byteorder::load_be32(bytes);
    AnswerAddress address{kNobodyAnswered, bytes[4], static_cast<Instance>(byteorder::load_be16(bytes + 5)),
                          byteorder::load_be16(bytes + 7)};
    if (routine == kStoredNobodyAnswered) {
        return address;
    }
    const CallIdentifier method{static_cast<std::uint8_t>(routine >> 8), static_cast<std::uint8_t>(routine)};
    const ResolvedCall resolved = resolveRoutine(method);
    // The high half must be zero: 0x00010205 is refused, although its low bytes name module 2,
    // method 5.
    const bool namesMethod = (routine >> 16) == 0 && resolved.failure == kDone;
    address.answerRoutine = namesMethod ? resolved.slot : translator_error;
    return address;
}

}  // namespace kernel
