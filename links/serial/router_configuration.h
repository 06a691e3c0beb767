#pragma once
// The serial router's configuration line: eight comma-separated fields
// (port, speed, bits, stopbits, parity, handshake, termchar, verbose),
// already in lower case and ending with its line feed. Fields beyond the
// eighth are ignored; a line of fewer than seven fields is refused.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace links {

// The longest configuration line, its line feed included.
inline constexpr std::size_t kLongestRouterLine = 80;

struct RouterConfiguration {
    std::string port;
    long speed;
    long bits;
    long stopBits;
    char parity;     // the field's first character, 0 for an empty field
    char handshake;
    long termination;
    char verbose;    // 'v' switches the replies on
    // The serial port's indices: -1 for a value not offered.
    std::int32_t dataBitsIndex;
    std::int32_t stopBitsIndex;
    std::int32_t parityIndex;
    std::int32_t handshakeIndex;

    bool isVerbose() const { return verbose == 'v'; }
    bool isFirstPort() const { return port.starts_with("com1"); }
    // The reply that tells the client what was asked for.
    std::string connectingLine() const;
};

std::optional<RouterConfiguration> ParseRouterConfiguration(std::string_view line);

// A decimal number as the C library's atol reads it (blanks, a sign,
// digits up to the first other character), saturated at long's limits
// instead of overflowing.
long DecimalOf(std::string_view field);

}  // namespace links
