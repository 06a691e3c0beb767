// Calls of Parameter and Text through their registered method tables, and
// the walk of a text reader over a screen text.

#include "paramdb/unit_neighbour_modules.h"

#include "kernel/module_registry.h"

namespace paramdb {

namespace {

// Reaches other modules by method number and copies a marked-up screen text into a plain buffer.
// Both parameter calls run through callMethod, which hands back a failed resolve as the result and
// leaves the slot uncalled.
kernel::Result callMethod(kernel::CallIdentifier callIdentifier, kernel::Instance instance,
                          kernel::Argument argument) {
    const kernel::ResolvedCall call = kernel::resolveCall(callIdentifier);
    return call.failure != kernel::kDone ? call.failure : call.slot(instance, argument);
}

}  // namespace

kernel::Result parameterGetValue(std::int16_t screenParameter, kernel::ParameterReadAccess& access) {
    return callMethod({kParameterModule, kParameterGetValue}, screenParameter, kernel::argumentOf(&access));
}

kernel::Result parameterPlace(std::int16_t screenParameter, ParameterPlaceAccess& access) {
    return callMethod({kParameterModule, kParameterPlace}, screenParameter, kernel::argumentOf(&access));
}

// The destination needs room for at least the zero. A longer text is cut and still answers true:
// five characters ABCDE become ABC in four places. After a failure midway no zero is written, so
// the caller must drop the copy.
bool readScreenText(std::int16_t textNumber, std::span<char> destination) {
    TextReader reader{};
    if (input::callTextReader(input::kTextStartString, textNumber, reader) != kernel::kHandedBack) {
        return false;
    }
    std::size_t length = 0;
    while (reader.lookAhead[0] != 0 && length + 1 < destination.size()) {
        destination[length++] = reader.lookAhead[0];
        if (!input::advanceTextReader(reader)) {
            return false;
        }
    }
    destination[length] = 0;
    return true;
}

}  // namespace paramdb
