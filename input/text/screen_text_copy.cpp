/*
 * Starts a text reader on the numbered text and copies its look-ahead character by character until
 * the text ends, the room is used up or a step fails.
 */
#include "input/text/screen_text_copy.h"

#include "input/text/text_reader.h"

namespace input {

ScreenTextCopy copyScreenText(kernel::Instance textNumber, std::span<char> destination) {
    TextReader reader{};
    const kernel::Result started = callTextReader(kTextStartString, textNumber, reader);
    if (kernel::isFailure(started)) {
        return {started, 0, false};
    }
    std::size_t length = 0;
    while (reader.lookAhead[0] != 0) {
        // The end is tested before the room, so a text that exactly fills the destination still
        // counts as whole.
        if (length == destination.size()) {
            return {kernel::kDone, length, false};
        }
        destination[length++] = reader.lookAhead[0];
        if (const kernel::Result stepped = stepTextReader(reader); stepped != kernel::kHandedBack) {
            return {stepped, length, false};
        }
    }
    return {kernel::kDone, length, true};
}

}  // namespace input
