#pragma once
// Copies the characters of a numbered screen text, its included texts
// expanded and every other code left as it stands, through the Text module
// (12) and the shared reading rule of input/text/text_reader.h.

#include <cstddef>
#include <span>

#include "kernel/core/framework_call.h"

namespace input {

struct ScreenTextCopy {
    kernel::Result result;  // kDone, or the code with which Text failed
    std::size_t length;     // characters written, also those before a failure
    bool whole;             // the text ended within the room given
};

// Writes at most destination.size() characters, without a terminator.
ScreenTextCopy copyScreenText(kernel::Instance textNumber, std::span<char> destination);

}  // namespace input
