/*
 * Decodes and encodes fields in a packed argument block, and reads or places single values through
 * the extension services. Callers take a copy with readSessionBlock, read or change its fields,
 * and may pass the copy on through argument(). Fields stay big-endian in the bytes and are
 * converted at each access, so setters leave the caller's block untouched.
 */
#include "extension/sessions/session_block.h"

#include <algorithm>

#include "extension/core/services.h"
#include "kernel/sequences/screen_parameter_reader.h"
#include "kernel/sequences/stored_answer_address.h"
#include "paramdb/units/unit_neighbour_modules.h"
#include "platform/byteorder/byte_order.h"

namespace extension::sessions {
namespace {

using namespace kernel;

constexpr std::size_t kKeyEventOffset = 4;
constexpr std::uint8_t kRealValue = 1;

}  // namespace

std::int16_t SessionBlock::firstWord() const { return static_cast<std::int16_t>(byteorder::load_be16(bytes.data())); }

void SessionBlock::setFirstWord(std::int16_t word) { byteorder::store_be16(bytes.data(), static_cast<std::uint16_t>(word)); }

// The fields are packed without padding: code at bytes 4 and 5, group at 6, index at 7 and 8,
// status at 9 and 10. setKeyEvent must keep the same offsets.
input::KeyEvent SessionBlock::keyEvent() const {
    const std::uint8_t* at = bytes.data() + kKeyEventOffset;
    return {static_cast<std::int16_t>(byteorder::load_be16(at)), at[2], byteorder::load_be16(at + 3),
            static_cast<std::int16_t>(byteorder::load_be16(at + 5))};
}

void SessionBlock::setKeyEvent(const input::KeyEvent& event) {
    std::uint8_t* at = bytes.data() + kKeyEventOffset;
    byteorder::store_be16(at, static_cast<std::uint16_t>(event.keyCode));
    at[2] = event.keyGroup;
    byteorder::store_be16(at + 3, event.index);
    byteorder::store_be16(at + 5, static_cast<std::uint16_t>(event.status));
}

AnswerAddress SessionBlock::answer() const {
    return decodeAnswerAddress(bytes.data() + screens::kOperationAnswerOffset);
}

void SessionBlock::setAnswer(const StoredAnswerAddress& answer) {
    std::copy(answer.begin(), answer.end(), bytes.begin() + screens::kOperationAnswerOffset);
}

void SessionBlock::setAnswerRoutine(CallIdentifier routine) {
    const StoredAnswerAddress named = storedAnswerAddress(routine, 0, 0);
    // The routine and module fill the first five bytes of a stored address; copying more would
    // overwrite the caller's instance and answer word with the zeros passed above.
    constexpr std::size_t kRoutineAndModule = 5;
    std::copy_n(named.begin(), kRoutineAndModule, bytes.begin() + screens::kOperationAnswerOffset);
}

// Copies the full block length without a null check, so callers test for kNoArgument first.
SessionBlock readSessionBlock(Argument argument) {
    SessionBlock block{};
    const auto* from = reinterpret_cast<const std::uint8_t*>(argument);
    std::copy_n(from, block.bytes.size(), block.bytes.begin());
    return block;
}

input::EditorSessionRequest unansweredRequest(std::int16_t first, std::int16_t menu, const input::KeyEvent& key) {
    return {{}, first, menu, key, kExtensionMessageTemplate};
}

Result readReal(std::int16_t parameter, std::int16_t unit, double& value, std::uint8_t* attribute) {
    ParameterReadAccess read{kRealValue, unit, 0, sizeof value, 0, 0, 0, &value};
    const Result r = extensionServices().getValue(parameter, argumentOf(&read));
    // Handed over before the result is tested, so the caller's attribute is written even when the
    // read fails.
    if (attribute != nullptr) *attribute = read.attribute;
    return isFailure(r) ? r : kDone;
}

// Does not transfer the value; snapToRaster does that afterwards. Results other than failures
// become kDone.
Result placeReal(std::int16_t parameter, std::int16_t unit, double value) {
    paramdb::ParameterPlaceAccess place{kRealValue, unit, 0, 0, &value, 0, 0};
    const Result r = extensionServices().placeUpdate(parameter, argumentOf(&place));
    return isFailure(r) ? r : kDone;
}

Result placeAndTransfer(std::int16_t parameter, std::int16_t value, const AnswerAddress& answer) {
    // A failed placing ends here, so nothing is transferred.
    if (const Result r = placeElement(parameter, 0, value); isFailure(r)) return r;
    return transferElement(parameter, 0, answer);
}

}  // namespace extension::sessions
