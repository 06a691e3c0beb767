#pragma once
// One entry of the remote control's character-data enumerations, as the
// parser matches it and the receiver object reads the demodulation names
// from it; a list ends with an empty name.

#include <cstdint>

namespace receiver {

struct ScpiEnumEntry {
    char name[13];
    std::int32_t value;
    std::uint8_t group;  // class code handed to the executor with the value
};

}  // namespace receiver
