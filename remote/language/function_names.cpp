// Conversions between measurement-function bits and their names.

#include "remote/language/function_names.h"

#include <bit>
#include <cstring>

#include "data/scpi/function_name_table.h"
#include "remote/language/scpi_text.h"

namespace remote {

namespace {

constexpr std::size_t kComponentSize = 84;  // any token the parser hands on, and a NUL

// The components of one name, cut and walked one at a time.
class NameWalk {
public:
    explicit NameWalk(const char* name) : name_(name) {}
    // Reads the next component; false when the name has none left.
    bool next() {
        // The walk needs a non-null name; it is dereferenced here without a check.
        if (name_[position_] == '\0') {
            return false;
        }
        // The count returned includes the ':', so the position lands on the next component or on
        // the final NUL.
        position_ += NextNameComponent(name_, position_, component_, sizeof component_, optional_);
        return true;
    }
    const char* component() const { return component_; }
    bool optional() const { return optional_; }

private:
    const char* name_;
    std::size_t position_ = 0;
    char component_[kComponentSize]{};
    bool optional_ = false;
};

// Pairs a text component with a name component, in full or cut to the
// name component's short form.
bool agrees(const char* text, const char* name) {
    if (EqualNoCase(text, name) == 0) {
        return true;
    }
    // The short length comes from the name, and the text must have exactly that length. With a
    // short length of 4, a 5-character text component is refused unless it is the full name.
    const auto shortLength = static_cast<std::size_t>(ShortFormLength(name));
    return std::strlen(text) == shortLength && CompareNoCase(text, name, shortLength) == 0;
}

// Walks both strings once, without going back. The name "[A]:B:[C]" is matched by "B", "A:B",
// "B:C" and "A:B:C", but not by "A", because B would be left over.
bool matches(const char* text, const char* name) {
    NameWalk textWalk(text);
    NameWalk nameWalk(name);
    while (textWalk.next()) {
        // Brackets belong to the table's notation, so a text that contains them names nothing.
        if (textWalk.optional()) {
            return false;
        }
        bool paired = false;
        // Passes over optional name components until one agrees; a required one that differs ends
        // the match.
        while (!paired && nameWalk.next()) {
            paired = agrees(textWalk.component(), nameWalk.component());
            if (!paired && !nameWalk.optional()) {
                return false;
            }
        }
        if (!paired) {
            return false;
        }
    }
    while (nameWalk.next()) {
        if (!nameWalk.optional()) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::size_t NextNameComponent(const char* name, std::size_t position, char* component, std::size_t capacity,
                              bool& optional) {
    optional = false;
    // Written before any check, so the capacity must be at least 1.
    component[0] = '\0';
    if (name == nullptr || name[position] == '\0') {
        return 0;
    }
    std::size_t read = position;
    if (name[read] == '[') {
        optional = true;
        ++read;
    }
    std::size_t copied = 0;
    for (; name[read] != '\0' && name[read] != ':'; ++read) {
        // Characters that don't fit are still consumed, which keeps the caller's position in step
        // with the name.
        if (copied + 1 < capacity) {
            component[copied++] = name[read];
        }
    }
    component[copied] = '\0';
    if (name[read] == ':') {
        ++read;
    }
    // The closing bracket was copied with the text and is cut off here: "[A]:B" read from 0 gives
    // "A" and returns 4.
    if (optional && copied > 0 && component[copied - 1] == ']') {
        component[copied - 1] = '\0';
    }
    return read - position;
}

void FunctionToText(std::uint32_t bit, char* text) {
    if (bit == 0 || text == nullptr) {
        return;
    }
    text[0] = '\0';
    for (const FunctionName& entry : romdata::kFunctionNameTable) {
        if (entry.mask != bit) {
            continue;
        }
        NameWalk walk(entry.name);
        std::size_t length = 0;
        while (walk.next()) {
            if (walk.optional()) {
                continue;
            }
            // The separator goes before every written component but the first, so a skipped
            // leading optional one leaves no stray ':'.
            if (length > 0) {
                text[length++] = ':';
            }
            const auto shortLength = static_cast<std::size_t>(ShortFormLength(walk.component()));
            std::memcpy(text + length, walk.component(), shortLength);
            length += shortLength;
        }
        text[length] = '\0';
        return;
    }
}

std::uint32_t MatchFunctionName(const char* text, bool withFlags) {
    // An empty text would otherwise match a name made up only of optional components.
    if (text == nullptr || text[0] == '\0') {
        return 0;
    }
    // The shorter count works only while the measurement functions stand first in the table.
    const std::size_t entries = withFlags ? kFunctionNameCount : kMeasurementFunctionCount;
    for (std::size_t i = 0; i < entries; ++i) {
        if (matches(text, romdata::kFunctionNameTable[i].name)) {
            return romdata::kFunctionNameTable[i].mask;
        }
    }
    return 0;
}

std::uint32_t TextToFunction(const char* text) { return MatchFunctionName(text, false); }

std::uint32_t TextToFunctionOrFlag(const char* text) { return MatchFunctionName(text, true); }

// Bits above 10 are masked off first: 0x1801 counts as 1.
std::int32_t CountFunctions(std::uint32_t mask) { return std::popcount(mask & kMeasurementFunctionMask); }

std::int32_t FunctionCount() { return static_cast<std::int32_t>(kMeasurementFunctionCount); }

}  // namespace remote
