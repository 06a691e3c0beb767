#pragma once
// The codes of a marked-up string as Text reads them when it scans the
// string byte by byte (stripping, checking, entering an include); private to
// Text's own sources.

#include <cstdint>

namespace input::text {

// The number of an include code "%{T" [-] [+] digits ... "}", relative to
// the language base, and the first byte after the closing brace.
struct IncludeCode {
    bool valid;
    std::int16_t number;
    const char* next;
};

// Reads the include code whose number starts at `afterT`, the byte after
// "%{T". The digits make an unsigned 16-bit value, 0..32767, negated after a
// "-" (0..32768); anything after the digits up to the brace is skipped.
IncludeCode readIncludeCode(const char* afterT);

// The first byte after a code whose body starts at `body` and ends with
// `closing`, or the terminating zero when the string ends first.
const char* skipCode(const char* body, char closing);

// The letters of the codes "%%", "%n", "%l", "%r", "%e" and "%-".
bool isOneLetterCode(char letter);

}  // namespace input::text
