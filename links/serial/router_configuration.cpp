/*
 * Splits one configuration line at its commas into a RouterConfiguration and builds the reply that
 * repeats the values to the client. Numbers are read leniently, and parity, handshake and verbose
 * by their first character alone. A value that is not offered does not refuse the line: it leaves
 * an index of -1 for the caller to act on. Parsing fails only when there are too few fields.
 */
#include "links/serial/router_configuration.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <vector>

namespace links {
namespace {

constexpr std::size_t kFields = 8;
constexpr std::size_t kLeastFields = 7;

char firstOf(std::string_view field) { return field.empty() ? '\0' : field.front(); }

// The position in `offered` is the index itself, so the order of the letters matters: in "noe",
// 'e' gives 2, the serial port's code for even parity.
std::int32_t indexOf(char given, std::string_view offered) {
    const std::size_t at = given == '\0' ? std::string_view::npos : offered.find(given);
    return at == std::string_view::npos ? -1 : static_cast<std::int32_t>(at);
}

std::string characterText(char c) { return c == '\0' ? std::string() : std::string(1, c); }

}  // namespace

long DecimalOf(std::string_view field) {
    std::size_t at = 0;
    while (at < field.size() && std::isspace(static_cast<unsigned char>(field[at])) != 0) ++at;
    bool negative = false;
    if (at < field.size() && (field[at] == '-' || field[at] == '+')) negative = field[at++] == '-';
    long value = 0;
    for (; at < field.size() && std::isdigit(static_cast<unsigned char>(field[at])) != 0; ++at) {
        const int digit = field[at] - '0';
        // Tested before the multiplication, so that value * 10 + digit stays within LONG_MAX.
        if (value > (LONG_MAX - digit) / 10) return negative ? LONG_MIN : LONG_MAX;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

std::optional<RouterConfiguration> ParseRouterConfiguration(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (fields.size() < kFields) {
        const std::size_t comma = line.find(',', start);
        if (comma == std::string_view::npos) {
            fields.push_back(line.substr(start));
            break;
        }
        // Two commas in a row give an empty field, which keeps its place so that later fields are
        // not shifted.
        fields.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
    if (fields.size() < kLeastFields) return std::nullopt;
    RouterConfiguration c{};
    c.port = std::string(fields[0]);
    c.speed = DecimalOf(fields[1]);
    c.bits = DecimalOf(fields[2]);
    c.stopBits = DecimalOf(fields[3]);
    c.parity = firstOf(fields[4]);
    c.handshake = firstOf(fields[5]);
    c.termination = DecimalOf(fields[6]);
    // The eighth field is the optional one; a line of seven leaves verbose at 0.
    c.verbose = fields.size() > 7 ? firstOf(fields[7]) : '\0';
    c.dataBitsIndex = c.bits == 7 ? 0 : c.bits == 8 ? 1 : -1;
    c.stopBitsIndex = c.stopBits == 1 ? 0 : c.stopBits == 2 ? 1 : -1;
    c.parityIndex = indexOf(c.parity, "noe");
    c.handshakeIndex = indexOf(c.handshake, "nxr");
    return c;
}

std::string RouterConfiguration::connectingLine() const {
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, "speed=%ld,bits=%ld,stopbits=%ld,parity=", speed, bits, stopBits);
    char termchar[48];
    std::snprintf(termchar, sizeof termchar, ",termchar=%ld,verbose=", termination);
    return "connecting to " + port + "," + numbers + characterText(parity) + ",handshake=" +
           characterText(handshake) + termchar + characterText(verbose) + "\r\n";
}

}  // namespace links
