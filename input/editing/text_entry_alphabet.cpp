// The text entry's roll alphabet: read from its screen text, stepped through
// entry by entry with the knob (a markup code is one entry, an include entry
// is left over when rolled onto), and shown in the instance's alphabet field
// while a roll sequence runs.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "input/editing/text_entry_state.h"
#include "input/text/screen_text_copy.h"
#include "screens/fields/field.h"
#include "screens/screen_object.h"

namespace input::text_entry {

using namespace kernel;

namespace {

constexpr std::string_view kEditMarker = "%{E,Ce";
constexpr std::string_view kIncludeCode = "%{T";
constexpr std::uint8_t kFieldSleep = 23;
constexpr std::uint8_t kFieldWakeup = 24;
constexpr std::uint8_t kFieldWriteString = 26;
constexpr std::uint8_t kShown = screens::kDrawAndShow;
constexpr std::int16_t kPlainConstruct = 2;
constexpr std::uint8_t kBoxCursor = 1;

// The marker and the text number behind it become an include code, the
// alphabet's include entry.
void markIncludeEntry(TextArea& area) {
    const std::string_view read(area.alphabet.data(), area.alphabetLength);
    const std::size_t marker = read.find(kEditMarker);
    if (marker == std::string_view::npos) return;
    std::string alphabet(read.substr(0, marker));
    alphabet += kIncludeCode;
    alphabet += read.substr(marker + kEditMarker.size());
    std::copy(alphabet.begin(), alphabet.end(), area.alphabet.begin());
    area.alphabet[alphabet.size()] = 0;
    area.alphabetLength = static_cast<std::uint16_t>(alphabet.size());
    area.includeStart = static_cast<std::uint8_t>(marker);
    area.rollFlags |= RollFlag::hasInclude;
}

// The alphabet's entries: a markup code is one entry.
std::uint8_t entryEnd(const TextArea& area, std::uint8_t start) {
    const char* a = area.alphabet.data();
    if (a[start] != '%' || start + 1 >= area.alphabetLength) return static_cast<std::uint8_t>(start + 1);
    const char next = a[start + 1];
    if (next == '[' || next == '{') {
        const char close = next == '[' ? ']' : '}';
        const char* found = std::find(a + start + 2, a + area.alphabetLength, close);
        return static_cast<std::uint8_t>(std::min<std::ptrdiff_t>(found - a + 1, area.alphabetLength));
    }
    return static_cast<std::uint8_t>(start + 2);
}

std::uint8_t entryBefore(const TextArea& area, std::uint8_t position) {
    std::uint8_t start = 0;
    for (std::uint8_t at = 0; at < position; at = entryEnd(area, at)) start = at;
    return start;
}

bool isCode(const TextArea& area, std::uint8_t entry) { return area.alphabet[entry] == '%'; }

bool isInclude(const TextArea& area, std::uint8_t entry) {
    return (area.rollFlags & RollFlag::hasInclude) != 0 && entry == area.includeStart;
}

// Where a roll starts: the include entry while it is current (the character
// it stands on is gone), else the entry of the character under the cursor,
// or none.
std::optional<std::uint8_t> rollStart(const Typing& typing) {
    const TextArea& area = typing.area();
    if (includeIsCurrent(area)) return area.rollIndex;
    const EditRecord& record = typing.record;
    if (record.cursorPosition >= record.editLength) return std::nullopt;
    const char* a = area.alphabet.data();
    const char* found = std::find(a, a + area.alphabetLength, record.editString[record.cursorPosition]);
    if (found == a + area.alphabetLength) return std::nullopt;
    return static_cast<std::uint8_t>(found - a);
}

std::uint8_t firstPlainEntry(const TextArea& area) {
    std::uint8_t index = 0;
    while (index < area.alphabetLength && isCode(area, index)) index = entryEnd(area, index);
    return index < area.alphabetLength ? index : 0;
}

std::uint8_t stepEntries(const TextArea& area, std::uint8_t index, std::int32_t count) {
    const auto length = static_cast<std::uint8_t>(area.alphabetLength);
    for (std::int32_t step = 0; step < (count < 0 ? -count : count); ++step) {
        if (count > 0) {
            index = entryEnd(area, index);
            if (index >= length) index = 0;
        } else {
            index = entryBefore(area, index == 0 ? length : index);
        }
    }
    return index;
}

// Rolled onto, the include entry becomes current (it is one entry, so the
// next step either way leaves it); rolled off, it is marked as just left.
void settleOnInclude(TextArea& area, std::uint8_t index) {
    area.rollIndex = index;
    if (isInclude(area, index)) {
        area.rollFlags |= RollFlag::includeCurrent | RollFlag::first | RollFlag::insert;
        return;
    }
    if (includeIsCurrent(area)) {
        leaveInclude(area);
        area.rollFlags |= RollFlag::includeLeft;
    }
}

Result callField(std::uint8_t slot, std::int16_t field, Argument argument) {
    return callRegistered({screens::kFieldModule, slot}, field, argument);
}

Result openField(std::int16_t field) {
    screens::ConstructArgument construct{kShown, kNone, {}, kPlainConstruct, 0, kNone, -1};
    if (const Result r = callField(screens::ScreenSlot::construct, field, argumentOf(&construct)); isFailure(r)) {
        return r;
    }
    const Result slept = callField(kFieldSleep, field, kNoArgument);
    return isFailure(slept) ? slept : kDone;
}

Result closeField(std::int16_t field) {
    std::uint8_t mode = kShown;
    if (const Result r = callField(screens::ScreenSlot::destruct, field, argumentOf(&mode)); isFailure(r)) return r;
    const Result woken = callField(kFieldWakeup, field, argumentOf(&mode));
    return isFailure(woken) ? woken : kDone;
}

// The alphabet with the cursor on the current entry; none where the
// character under the edit cursor is not in it or is a new line.
Result writeAlphabet(const Typing& typing) {
    const TextArea& area = typing.area();
    const EditRecord& record = typing.record;
    std::int16_t cursor = -1;
    if (includeIsCurrent(area)) {
        cursor = area.includeStart;
    } else if (const std::optional<std::uint8_t> start = rollStart(typing)) {
        const bool newLine = record.editString[record.cursorPosition] == '%' &&
                             record.cursorPosition + 1 < record.editLength &&
                             record.editString[record.cursorPosition + 1] == 'n';
        if (!newLine) cursor = *start;
    }
    screens::WriteStringArgument write{area.alphabet.data(), area.alphabetLength, kBoxCursor, cursor};
    const Result r = callField(kFieldWriteString, typing.alphabetField(), argumentOf(&write));
    return isFailure(r) ? r : kDone;
}

}  // namespace

Result loadAlphabet(std::int16_t text, TextArea& area) {
    const ScreenTextCopy copied = copyScreenText(text, {area.alphabet.data(), kAlphabetRoom});
    area.alphabetLength = static_cast<std::uint16_t>(copied.length);
    area.alphabet[copied.length] = 0;
    if (copied.result != kDone) return copied.result;
    markIncludeEntry(area);
    return kDone;
}

bool includeIsCurrent(const TextArea& area) { return (area.rollFlags & RollFlag::includeCurrent) != 0; }

void leaveInclude(TextArea& area) { area.rollFlags &= static_cast<std::uint16_t>(~RollFlag::includeCurrent); }

std::pair<std::uint8_t, std::uint8_t> nextRollEntry(const Typing& typing, std::int32_t count) {
    TextArea& area = typing.area();
    if (area.alphabetLength == 0) return {0, 0};
    const std::optional<std::uint8_t> start = rollStart(typing);
    std::uint8_t index = 0;
    if (!start) {
        index = count >= 0 ? firstPlainEntry(area) : entryBefore(area, static_cast<std::uint8_t>(area.alphabetLength));
    } else {
        index = stepEntries(area, *start, count);
    }
    settleOnInclude(area, index);
    return {index, entryEnd(area, index)};
}

Result showAlphabet(const Typing& typing) {
    TextArea& area = typing.area();
    const std::int16_t field = typing.alphabetField();
    const bool open = (area.rollFlags & RollFlag::open) != 0;
    const bool keptOpen = (typing.instance->firstSetting & CharOption::alphabetAlways) != 0 && open &&
                          (area.rollFlags & RollFlag::closingForGood) == 0;
    Result r = kDone;
    if (!keptOpen && field != kNone) {
        if ((area.rollFlags & RollFlag::toOpen) != 0 && !open) {
            r = openField(field);
            if (r == kDone) area.rollFlags |= RollFlag::open;
        }
        if (r == kDone && (area.rollFlags & RollFlag::toClose) != 0 && (area.rollFlags & RollFlag::open) != 0) {
            r = closeField(field);
            area.rollFlags &= static_cast<std::uint16_t>(~RollFlag::open);
        }
    }
    if (r == kDone && (area.rollFlags & RollFlag::open) != 0) r = writeAlphabet(typing);
    area.rollFlags &= static_cast<std::uint16_t>(~(RollFlag::toOpen | RollFlag::toClose));
    return r;
}

}  // namespace input::text_entry
