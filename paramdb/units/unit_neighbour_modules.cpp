// Calls of Parameter and Text through their registered method tables, and
// the walk of a text reader over a screen text.

#include "paramdb/units/unit_neighbour_modules.h"

#include "kernel/core/module_registry.h"

namespace paramdb {

kernel::Result parameterGetValue(std::int16_t screenParameter, kernel::ParameterReadAccess& access) {
    return kernel::callRegistered({kParameterModule, kParameterGetValue}, screenParameter, kernel::argumentOf(&access));
}

kernel::Result parameterPlace(std::int16_t screenParameter, ParameterPlaceAccess& access) {
    return kernel::callRegistered({kParameterModule, kParameterPlace}, screenParameter, kernel::argumentOf(&access));
}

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
