// Calls of Parameter and Text through their registered method tables, and
// the walk of a text reader over a screen text.

#include "paramdb/unit_neighbour_modules.h"

#include <string_view>

#include "kernel/module_registry.h"

namespace paramdb {

namespace {

kernel::Result callMethod(kernel::CallIdentifier callIdentifier, kernel::Instance instance,
                          kernel::Argument argument) {
    const kernel::ResolvedCall call = kernel::resolveCall(callIdentifier);
    return call.failure != kernel::kDone ? call.failure : call.slot(instance, argument);
}

kernel::Result callTextReader(std::uint8_t method, kernel::Instance instance, TextReader& reader) {
    return callMethod({kTextModule, method}, instance, kernel::argumentOf(&reader));
}

bool readsInclude(const TextReader& reader) {
    return std::string_view(reader.lookAhead.data(), reader.lookAhead.size()) == "%{T";
}

// Moves the reader on by one character: into and out of included texts, so
// that the window runs on through the expanded text. Answers false when the
// reader failed.
bool advance(TextReader& reader) {
    reader.lookAhead[0] = reader.lookAhead[1];
    if (reader.lookAhead[0] == 0) {
        if (callTextReader(kTextReturnToParent, kernel::kWholeModule, reader) != kernel::kHandedBack) {
            return false;
        }
    } else {
        reader.lookAhead[1] = reader.lookAhead[2];
        if (reader.lookAhead[2] != 0) {
            reader.lookAhead[2] = *reader.readPointer;
            if (reader.lookAhead[2] != 0) {
                ++reader.readPointer;
            }
        }
    }
    if (readsInclude(reader)) {
        const kernel::Result entered = callTextReader(kTextIncludeChild, kernel::kWholeModule, reader);
        return entered == kernel::kDone || entered == kernel::kHandedBack;
    }
    return true;
}

}  // namespace

kernel::Result parameterGetValue(std::int16_t screenParameter, kernel::ParameterReadAccess& access) {
    return callMethod({kParameterModule, kParameterGetValue}, screenParameter, kernel::argumentOf(&access));
}

kernel::Result parameterPlace(std::int16_t screenParameter, ParameterPlaceAccess& access) {
    return callMethod({kParameterModule, kParameterPlace}, screenParameter, kernel::argumentOf(&access));
}

bool readScreenText(std::int16_t textNumber, std::span<char> destination) {
    TextReader reader{};
    if (callTextReader(kTextStartString, textNumber, reader) != kernel::kHandedBack) {
        return false;
    }
    std::size_t length = 0;
    while (reader.lookAhead[0] != 0 && length + 1 < destination.size()) {
        destination[length++] = reader.lookAhead[0];
        if (!advance(reader)) {
            return false;
        }
    }
    destination[length] = 0;
    return true;
}

}  // namespace paramdb
