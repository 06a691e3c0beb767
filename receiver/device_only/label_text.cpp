/*
 * Cleans a label inside its own buffer. The length is checked before the first write, so a refused
 * text stays as it was.
 */
#include "receiver/device_only/label_text.h"

#include <cstring>
#include <string_view>

namespace receiver {

namespace {

constexpr std::string_view kKeptMarks = " !+,-.:;?_";

char cleaned(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || kKeptMarks.find(c) != std::string_view::npos;
    return kept ? c : ' ';
}

}  // namespace

std::int32_t SanitizeLabel(char* text, std::size_t fieldSize, bool pad) {
    if (fieldSize == 0) return 1;
    const std::size_t longest = fieldSize - 1;
    // The search stops at fieldSize, so a field without a zero gives length == fieldSize and is
    // refused below.
    const std::size_t length = strnlen(text, fieldSize);
    if (length > longest) return 1;
    for (std::size_t i = 0; i < length; ++i) text[i] = cleaned(text[i]);
    const std::size_t end = pad ? longest : length;
    std::memset(text + length, ' ', end - length);
    text[end] = '\0';
    return 0;
}

}  // namespace receiver
