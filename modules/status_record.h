#pragma once
// The 6-byte status or error record that module drivers, scans and the
// remote command executor return: an index into the SCPI error table, an
// index into the user-text table that refines it, and a value (for a few
// user texts a frequency that is appended to the text). All zero is success.

#include <cstdint>

namespace modules {

struct StatusRecord {
    std::uint8_t error = 0;     // row of the SCPI error table; 0 no error
    std::uint8_t userText = 0;  // row of the user-text table; 0 none
    std::uint32_t value = 0;

    constexpr bool IsError() const { return error != 0; }
};

}  // namespace modules
