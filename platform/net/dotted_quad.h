#pragma once
// A strict reader of IPv4 addresses in dotted-quad form: exactly four
// decimal numbers from 0 to 255 separated by dots, nothing else. The C
// library's inet_addr also takes "10.0.0" (as 10.0.0.0), "10.1" and octal
// or hexadecimal parts, which a user typing an address never means.

#include <cstdint>
#include <string>

namespace net {

// The address with the first number in the most significant byte; false
// for any other text.
inline bool ParseDottedQuad(const char* text, std::uint32_t& address) {
    std::uint32_t value = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && *text++ != '.') return false;
        std::uint32_t number = 0;
        int digits = 0;
        while (*text >= '0' && *text <= '9' && digits < 4) {
            number = number * 10 + static_cast<std::uint32_t>(*text++ - '0');
            ++digits;
        }
        if (digits == 0 || digits > 3 || number > 255) return false;
        value = value << 8 | number;
    }
    if (*text != '\0') return false;
    address = value;
    return true;
}

// The address (first number in the most significant byte) as text.
inline std::string DottedQuad(std::uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

}  // namespace net
