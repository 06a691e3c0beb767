// The number an operator typed into a text entry.

#include <limits>

#include "extension/protection/password_editor.h"

namespace extension {

TypedNumber readTypedNumber(std::string_view text) {
    if (text.empty()) return {kernel::kDone, 0};
    const bool negative = text.front() == '-';
    if (negative || text.front() == '+') text.remove_prefix(1);
    std::int64_t number = 0;
    bool anyDigit = false;
    for (const char c : text) {
        if (c < '0' || c > '9') break;
        number = number * 10 + (c - '0');
        // Checking after each digit keeps the 64-bit sum from overflowing, however long the text.
        // The limit ignores the sign, so 2147483648 is too large even after a minus, and the
        // negation below cannot overflow.
        if (number > std::numeric_limits<std::int32_t>::max()) return {PasswordCode::tooLarge, 0};
        anyDigit = true;
    }
    // Reached by "-" or ".", whereas "12.5" gives 12.
    if (!anyDigit) return {PasswordCode::noDigits, 0};
    const auto value = static_cast<std::int32_t>(number);
    return {kernel::kDone, negative ? -value : value};
}

}  // namespace extension
