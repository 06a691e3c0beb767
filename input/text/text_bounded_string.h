#pragma once
// The output of Text's copying operations: at most `capacity` characters
// followed by a terminating zero, for which the destination has room.

#include <algorithm>
#include <cstdint>

namespace input::text {

class BoundedString {
public:
    BoundedString(char* destination, int capacity) : destination_(destination), capacity_(std::max(capacity, 0)) {}

    // Answers false, and writes nothing, when the output is full.
    bool append(char character) {
        if (length_ == capacity_) return false;
        destination_[length_++] = character;
        return true;
    }

    // Ends the output with its zero; answers the characters written.
    int finish() {
        destination_[length_] = 0;
        return length_;
    }

private:
    char* destination_;
    int capacity_;
    int length_ = 0;
};

}  // namespace input::text
