// Textview - ParseView: reading a view code "%[V" [view] items "]" from a
// text reader and applying its items to the caller's view record, tab
// record and drawing position.

#include <algorithm>
#include <limits>
#include <optional>

#include "input/text/text_reader.h"
#include "input/views/textview.h"
#include "input/views/textview_state.h"

namespace input {
namespace views {
namespace {

using namespace kernel;
namespace Code = TextviewCode;
namespace Change = TextViewChange;

// Parses one view code per call and writes its effects straight into the caller's request. A
// ViewCodeParser first loads the starting view, then takes an optional view number, then
// alternates between readItem, which checks only the form of an item, and apply, which checks its
// meaning and carries it out. Items take effect one by one, so those before a faulty item stay
// applied. The methods that step the reader answer kHandedBack on success, while the parsing and
// applying methods answer kDone; textview_parseView turns the final kDone into kHandedBack.
constexpr OperationName kParseViewName{kTextviewSource, "Textview - ParseView"};

// An item, counted with its closing comma or bracket, and the leading view
// number hold at most this many characters.
constexpr int kLongestItem = 19;
constexpr int kFullCircle = 360;
constexpr std::int32_t kLargestNumber = 32767;
constexpr std::size_t kLastTabStop = kTabStops - 1;

// An attribute item: a capital letter, then key1, [num1], [key2 [num2]].
struct Item {
    char letter;
    char key1;
    // Optional, so that a written 0 differs from no number at all.
    std::optional<std::int32_t> num1;
    char key2;  // 0: none
    std::optional<std::int32_t> num2;

    // The count separates the item forms: "Sh3" has 2 parts, "Hpa12" has 3 (two keys and num2),
    // and "Th2s40" has 4.
    int parts() const { return 1 + (num1 ? 1 : 0) + (key2 != 0 ? 1 : 0) + (num2 ? 1 : 0); }
    bool isKeyOnly() const { return parts() == 1; }
    bool isKeyAndNumber() const { return parts() == 2 && num1.has_value(); }
    bool isKeyKey() const { return parts() == 2 && key2 != 0; }
    bool isKeyKeyNumber() const { return parts() == 3 && !num1 && num2.has_value(); }
};

// Clamps instead of wrapping, so a coordinate pushed to 40000 stays at 32767 rather than turning
// negative.
std::int16_t saturated(std::int32_t value) {
    return static_cast<std::int16_t>(
        std::clamp<std::int32_t>(value, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

// Floors towards minus infinity, also for negative coordinates.
std::int32_t floorDivide(std::int32_t value, std::int32_t unit) {
    // C++ division truncates towards zero: -7 / 4 gives -1 with remainder -3, which is corrected
    // to -2. The unit must be positive, since only the sign of value is looked at; onGrid turns
    // away units below 1.
    const std::int32_t quotient = value / unit;
    return (value % unit != 0 && value < 0) ? quotient - 1 : quotient;
}

// Lives for one call and keeps references into the request, which must outlast it. The request has
// to point to a reader and a view record; the position is used only by the H, V and P items, and
// the tab record is reached through tabs().
class ViewCodeParser {
public:
    ViewCodeParser(TextViewParseRequest& request) : request_(request), reader_(*request.reader) {}

    Result parse(Instance instance) {
        if (!isTextviewInitialised()) return Code::notInitialised;
        // With kSpecialInstance no view is resolved, so the caller's record is edited as it stands
        // and the current view is not touched.
        if (instance != kSpecialInstance) {
            std::size_t view = 0;
            if (const Result resolved = resolveTextView(instance, view); resolved != kDone) return resolved;
            // Loading the starting view sets no mask bits; the mask reports only what the code
            // itself changes.
            loadTextView(view, *request_.view, tabs());
        }
        if (const Result skipped = skipIgnored(); skipped != kHandedBack) return skipped;
        if (current() == ']' || current() == 0) return Code::emptyCode;
        // A view number is accepted only here. A number further on, as in "3,5", reaches readItem
        // as a letter and gives badLetter.
        if (isNumberStart(current())) {
            if (const Result loaded = readViewNumber(); loaded != kDone) return loaded;
        }
        return readItems();
    }

private:
    char current() const { return reader_.lookAhead[0]; }
    // The cast keeps characters above 127 from counting as negative, and so as blanks, where char
    // is signed. Zero is excluded because it marks the end of the text.
    static bool isIgnored(char c) { return c != 0 && static_cast<unsigned char>(c) <= ' '; }
    static bool isNumberStart(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+'; }
    // Zero counts as an end as well, so callers that need to tell a cut-off text from a finished
    // item test for it separately.
    static bool endsItem(char c) { return c == ',' || c == ']' || c == 0; }
    // Null unless tabsValid is set, so the stored pointer is not used without that flag.
    TabRecord* tabs() const { return request_.tabsValid != 0 ? request_.tabs : nullptr; }
    std::uint32_t& mask() { return request_.changeMask; }
    TextViewRecord& view() { return *request_.view; }

    // Counts the character before stepping. Blanks are stepped over by skipIgnored without
    // counting, so "A a 90" has length 4.
    Result advance() {
        ++length_;
        return stepTextReader(reader_);
    }

    Result skipIgnored() {
        while (isIgnored(current())) {
            if (const Result stepped = stepTextReader(reader_); stepped != kHandedBack) return stepped;
        }
        return kHandedBack;
    }

    // Optional "-", optional "+", at least one digit; 16 bits without
    // overflow, 0..32767, or 0 and below after "-".
    Result readNumber(std::int32_t& number) {
        // The signs are read in this order, so "-+5" is -5 while "+-5" gives badNumber.
        const bool negative = current() == '-';
        if (negative) {
            if (const Result stepped = advance(); stepped != kHandedBack) return stepped;
        }
        if (current() == '+') {
            if (const Result stepped = advance(); stepped != kHandedBack) return stepped;
        }
        if (current() < '0' || current() > '9') return Code::badNumber;
        std::int32_t magnitude = 0;
        while (current() >= '0' && current() <= '9') {
            magnitude = magnitude * 10 + (current() - '0');
            // Tested at every digit, so magnitude is at most 65535 before it is multiplied by 10
            // and cannot overflow 32 bits however long the digit string is. "40000" passes here
            // and fails at the final limit.
            if (magnitude > 0xFFFF) return Code::badNumber;
            if (const Result stepped = advance(); stepped != kHandedBack) return stepped;
        }
        // The extra 1 after a minus sign admits -32768, the lowest 16-bit value.
        if (magnitude > kLargestNumber + (negative ? 1 : 0)) return Code::badNumber;
        number = negative ? -magnitude : magnitude;
        return skipIgnored();
    }

    Result readViewNumber() {
        length_ = 0;
        std::int32_t number = 0;
        if (const Result read = readNumber(number); read != kHandedBack) return read;
        // The added 1 is the closing comma or bracket. Leading zeros count, so 18 digits still
        // pass and 19 do not.
        if (length_ + 1 > kLongestItem) return Code::itemTooLong;
        if (number < 0 || number >= static_cast<std::int32_t>(kTextViews)) return Code::viewRange;
        const auto view = static_cast<std::size_t>(number);
        // Tests the mark directly instead of calling resolveTextView, so a view number inside a
        // code does not change the module's current view.
        if (!isTextViewInstalled(view)) return Code::viewNotInstalled;
        loadTextView(view, this->view(), tabs());
        // Sets bits 0 to 16 at once. The bits firstLine and xSetByH lie above them and can only
        // come from later items.
        mask() = Change::wholeView;
        return kDone;
    }

    Result readItems() {
        for (;;) {
            if (const Result skipped = skipIgnored(); skipped != kHandedBack) return skipped;
            if (current() == 0) return Code::emptyCode;
            // The bracket is stepped over here, which puts the reader on the first character
            // behind the code.
            if (current() == ']') return stepTextReader(reader_) == kHandedBack ? kDone : Result{Code::emptyCode};
            // Commas are simply skipped, so doubled, leading or trailing ones do no harm. The
            // comma that ended an item is still current after readItem and is consumed here too.
            if (current() == ',') {
                if (const Result stepped = stepTextReader(reader_); stepped != kHandedBack) return stepped;
                continue;
            }
            Item item{};
            if (const Result read = readItem(item); read != kDone) return read;
            if (const Result applied = apply(item); applied != kDone) return applied;
        }
    }

    Result readItem(Item& item) {
        length_ = 0;
        item.letter = current();
        // Only the letters that apply handles get past this test, which lets its default branch
        // stand for W alone.
        if (item.letter < 'A' || item.letter > 'W' || item.letter == 'M' || item.letter == 'N' ||
            item.letter == 'O' || item.letter == 'Q') {
            return Code::badLetter;
        }
        if (const Result stepped = advance(); stepped != kHandedBack) return stepped;
        if (const Result skipped = skipIgnored(); skipped != kHandedBack) return skipped;
        // Has to come before the endsItem test, which would also accept the zero and report a
        // missing parameter instead of a text that broke off.
        if (current() == 0) return Code::emptyCode;
        if (endsItem(current())) return Code::letterWithoutParameters;
        // The first character after the letter is a key whatever it is, so "K5" takes the digit 5
        // as its key and not as a number.
        item.key1 = current();
        if (const Result stepped = advance(); stepped != kHandedBack) return stepped;
        if (const Result parameters = readParameters(item); parameters != kDone) return parameters;
        if (current() == 0) return Code::emptyCode;
        // Something is left over after the longest possible form, as the x in "Hpa5x", which gives
        // badH.
        if (!endsItem(current())) return letterError(item.letter);
        return length_ + 1 > kLongestItem ? Result{Code::itemTooLong} : kDone;
    }

    // Fills the item from left to right after key1. "Th2s40" gives num1 = 2, key2 = s and num2 =
    // 40; "Hpa-5" has no num1 and gives key2 = a and num2 = -5. Which of these a letter needs is
    // left to the apply methods.
    Result readParameters(Item& item) {
        if (const Result skipped = skipIgnored(); skipped != kHandedBack) return skipped;
        if (isNumberStart(current())) {
            std::int32_t number = 0;
            if (const Result read = readNumber(number); read != kHandedBack) return read;
            item.num1 = number;
        }
        // Without a second key there can be no second number, and key2 stays 0.
        if (endsItem(current())) return kDone;
        item.key2 = current();
        if (const Result stepped = advance(); stepped != kHandedBack) return stepped;
        if (const Result skipped = skipIgnored(); skipped != kHandedBack) return skipped;
        if (isNumberStart(current())) {
            std::int32_t number = 0;
            if (const Result read = readNumber(number); read != kHandedBack) return read;
            item.num2 = number;
        }
        return kDone;
    }

    static Result letterError(char letter) {
        switch (letter) {
            case 'A': return Code::badA;
            case 'B': return Code::badB;
            case 'C': return Code::badC;
            case 'D': return Code::badDOrW;
            case 'E': return Code::badE;
            case 'F': return Code::badF;
            case 'G': return Code::badG;
            case 'H': return Code::badH;
            case 'I': return Code::badI;
            case 'J': return Code::badJ;
            case 'K': return Code::badK;
            case 'L': return Code::badL;
            case 'P': return Code::badP;
            case 'R': return Code::badR;
            case 'S': return Code::badS;
            case 'T': return Code::badT;
            case 'U': return Code::badU;
            case 'V': return Code::badV;
            default: return Code::badDOrW;
        }
    }

    // A flag set by one key and cleared by the other.
    Result setFlag(const Item& item, char on, char off, std::uint8_t flag) {
        // One mask bit covers the whole flag byte, so it says that a flag was set or cleared but
        // not which, and it is set even if the flag already had that state.
        if (!item.isKeyOnly() || (item.key1 != on && item.key1 != off)) return letterError(item.letter);
        view().flags = static_cast<std::uint8_t>(item.key1 == on ? view().flags | flag : view().flags & ~flag);
        mask() |= Change::flags;
        return kDone;
    }

    // A key of `keys` chooses the value at the same position of `values`.
    template <std::size_t N>
    static std::optional<std::uint8_t> choose(char key, const char (&keys)[N], const std::uint8_t (&values)[N - 1]) {
        // The bound leaves out the string's closing zero, so a missing key2, which is 0, matches
        // nothing.
        for (std::size_t i = 0; i + 1 < N; ++i) {
            if (keys[i] == key) return values[i];
        }
        return std::nullopt;
    }

    Result apply(const Item& item) {
        switch (item.letter) {
            case 'A': return applyAngle(item);
            case 'B': return setFlag(item, 'y', 'n', TextViewFlag::b);
            case 'C': return applyColour(item);
            case 'D': return setFlag(item, 'l', 'r', TextViewFlag::leftwards);
            case 'E': return applyEMode(item);
            case 'F': return applyFont(item);
            case 'G': return applyGrid(item);
            case 'H': return applyPosition(item, true);
            case 'I': return setFlag(item, 'y', 'n', TextViewFlag::i);
            case 'J': return applyJustification(item);
            case 'K': return applyKCharacter(item);
            case 'L': return applyL(item);
            case 'P': return applyLine(item);
            case 'R': return applyTabSet(item);
            case 'S': return applySpacing(item);
            case 'T': return applyTabStop(item);
            case 'U': return setFlag(item, 'y', 'n', TextViewFlag::u);
            case 'V': return applyPosition(item, false);
            default: return applyWriteMode(item);
        }
    }

    Result applyAngle(const Item& item) {
        if (!item.isKeyAndNumber() || (item.key1 != 'a' && item.key1 != 'r')) return Code::badA;
        const std::int32_t angle = (item.key1 == 'a' ? 0 : view().angle) + *item.num1;
        // The remainder keeps the sign of the sum, so negative results get a full turn added: 350
        // with "Ar20" gives 370 and then 10, and "Aa-90" gives 270.
        const std::int32_t reduced = angle % kFullCircle;
        view().angle = static_cast<std::int16_t>(reduced < 0 ? reduced + kFullCircle : reduced);
        mask() |= Change::angle;
        return kDone;
    }

    Result applyColour(const Item& item) {
        if (!item.isKeyAndNumber() || (item.key1 != 'f' && item.key1 != 'b') || *item.num1 < 0) return Code::badC;
        const auto colour = static_cast<std::uint8_t>(*item.num1);
        if (item.key1 == 'f') {
            view().foreground = colour;
            mask() |= Change::foreground;
        } else {
            view().background = colour;
            mask() |= Change::background;
        }
        return kDone;
    }

    Result applyEMode(const Item& item) {
        // The position in the key string is the mode, so "Ea" stores 2.
        const auto mode = choose(item.key1, "nfais", {0, 1, 2, 3, 4});
        if (!item.isKeyOnly() || !mode) return Code::badE;
        view().eMode = *mode;
        mask() |= Change::eMode;
        return kDone;
    }

    Result applyFont(const Item& item) {
        // The form is tested before num1 is read. "Fp" changes only the flag, while "Fp3" also
        // selects font 3; a negative font number gives badF.
        const bool withFont = item.isKeyAndNumber() && *item.num1 >= 0;
        if ((!item.isKeyOnly() && !withFont) || (item.key1 != 'p' && item.key1 != 'n')) return Code::badF;
        const std::uint8_t flag = TextViewFlag::proportional;
        view().flags = static_cast<std::uint8_t>(item.key1 == 'p' ? view().flags | flag : view().flags & ~flag);
        mask() |= Change::flags;
        if (withFont) {
            view().font = static_cast<std::int16_t>(*item.num1);
            mask() |= Change::font;
        }
        return kDone;
    }

    // Callers check the key first, since anything but h yields the vertical part. A null result is
    // handled by each letter in its own way: G and T accept the item without effect, R fails.
    TabPart* tabPart(char key) const {
        TabRecord* record = tabs();
        if (record == nullptr) return nullptr;
        return key == 'h' ? &record->horizontal : &record->vertical;
    }

    Result applyGrid(const Item& item) {
        if (!item.isKeyAndNumber() || (item.key1 != 'h' && item.key1 != 'v') || *item.num1 < 1) return Code::badG;
        if (TabPart* part = tabPart(item.key1)) part->gridUnit = static_cast<std::int16_t>(*item.num1);
        return kDone;
    }

    Result applyJustification(const Item& item) {
        if (!item.isKeyKey()) return Code::badJ;
        if (item.key1 == 'h') {
            const auto justification = choose(item.key2, "cdlr", {1, 2, 3, 4});
            if (!justification) return Code::badJ;
            view().horizontalJustification = *justification;
            mask() |= Change::horizontalJustification;
            return kDone;
        }
        const auto justification = choose(item.key2, "bcst", {0, 1, 5, 6});
        if (item.key1 != 'v' || !justification) return Code::badJ;
        view().verticalJustification = *justification;
        mask() |= Change::verticalJustification;
        return kDone;
    }

    Result applyKCharacter(const Item& item) {
        if (!item.isKeyOnly()) return Code::badK;
        // A comma would end the item in readItem before it could become a key, so "@" is the way
        // to ask for one.
        view().kCharacter = static_cast<std::uint8_t>(item.key1 == '@' ? ',' : item.key1);
        mask() |= Change::kCharacter;
        return kDone;
    }

    Result applyL(const Item& item) {
        const auto kind = choose(item.key2, "ctsw", {0, 1, 2, 3});
        // key2 may be missing when choose runs, which then finds nothing. num2 is read last, once
        // the form has shown that it is present.
        if (!item.isKeyKeyNumber() || (item.key1 != 'b' && item.key1 != 'r') || !kind || *item.num2 < 0) {
            return Code::badL;
        }
        const std::uint8_t flag = TextViewFlag::l;
        // With r the flag is cleared, but the kind and the number are stored all the same.
        view().flags = static_cast<std::uint8_t>(item.key1 == 'b' ? view().flags | flag : view().flags & ~flag);
        view().lKind = *kind;
        view().lNumber = static_cast<std::int16_t>(*item.num2);
        mask() |= Change::l | Change::flags;
        return kDone;
    }

    Result applyTabSet(const Item& item) {
        if (!item.isKeyAndNumber() || (item.key1 != 'h' && item.key1 != 'v') || *item.num1 < 0) return Code::badR;
        TabPart* part = tabPart(item.key1);
        // Comes before the range test, so "Rh7" without a tab record answers tabRecordNeeded and
        // not tabSetRange.
        if (part == nullptr) return Code::tabRecordNeeded;
        if (*item.num1 >= static_cast<std::int32_t>(kTabSets)) return Code::tabSetRange;
        loadTabSet(static_cast<std::size_t>(*item.num1), *part);
        return kDone;
    }

    Result applySpacing(const Item& item) {
        // The limits are those of a signed byte, so the cast below keeps the value unchanged.
        if (!item.isKeyAndNumber() || (item.key1 != 'h' && item.key1 != 'v') || *item.num1 < -128 || *item.num1 > 127) {
            return Code::badS;
        }
        const auto spacing = static_cast<std::int8_t>(*item.num1);
        if (item.key1 == 'h') {
            view().horizontalSpacing = spacing;
            mask() |= Change::horizontalSpacing;
        } else {
            view().verticalSpacing = spacing;
            mask() |= Change::verticalSpacing;
        }
        return kDone;
    }

    Result applyTabStop(const Item& item) {
        // All four parts are required, which makes both numbers present for the tests that follow.
        // Deleting therefore also needs a second number, as in "Th2d0", though its value is not
        // used.
        if (item.parts() != 4 || (item.key1 != 'h' && item.key1 != 'v') || (item.key2 != 's' && item.key2 != 'd') ||
            (item.key2 == 's' && *item.num2 < 0)) {
            return Code::badT;
        }
        if (*item.num1 < 0 || *item.num1 > static_cast<std::int32_t>(kLastTabStop)) return Code::badTabStop;
        TabPart* part = tabPart(item.key1);
        // The stop number has been checked by now, so without a tab record a wrong number still
        // fails and a right one is accepted with no effect.
        if (part == nullptr) return kDone;
        const auto index = static_cast<std::size_t>(*item.num1);
        // A stop may not be placed right behind the end mark. With 10, 20, -1 the item "Th2s30"
        // replaces the mark and extends the list, while "Th3s50" finds -1 at index 2 and fails.
        if (index > 0 && part->stops[index - 1] == kTabStopsEnd) return Code::badTabStop;
        // Must be read before the next line overwrites the end mark.
        const bool extends = part->stops[index] == kTabStopsEnd;
        // A deleted stop keeps its place as a marker, so the stops after it keep their numbers.
        part->stops[index] = item.key2 == 's' ? static_cast<std::int16_t>(*item.num2) : kDeletedTabStop;
        // A stop set where the stops ended keeps them ended behind it.
        if (extends && index < kLastTabStop) part->stops[index + 1] = kTabStopsEnd;
        return kDone;
    }

    Result applyWriteMode(const Item& item) {
        const auto mode = choose(item.key1, "xast", {6, 8, 12, 14});
        if (!item.isKeyOnly() || !mode) return Code::badDOrW;
        view().writeMode = *mode;
        mask() |= Change::writeMode;
        return kDone;
    }

    // H (horizontal) and V (vertical): g, p or t; a or r; the amount.
    Result applyPosition(const Item& item, bool horizontal) {
        const Result fault = horizontal ? Code::badH : Code::badV;
        if (!item.isKeyKeyNumber() || (item.key2 != 'a' && item.key2 != 'r')) return fault;
        const bool absolute = item.key2 == 'a';
        std::int32_t amount = *item.num2;
        // A relative move by 0 is refused, while an absolute 0 is a valid target.
        if (!absolute && amount == 0) return fault;
        // Reads the flag as it is now, so "Dl,Hpr5" already moves x by -5. Vertical and absolute
        // moves are not turned around.
        if (horizontal && !absolute && (view().flags & TextViewFlag::leftwards) != 0) amount = -amount;
        std::int16_t& coordinate = horizontal ? request_.position->x : request_.position->y;
        const TabPart* part = tabPart(horizontal ? 'h' : 'v');
        // Stays empty for an unknown key1 or an unreachable target. The position and the mask are
        // then left alone and the letter's fault is returned.
        std::optional<std::int32_t> moved;
        switch (item.key1) {
            case 'p':
                moved = absolute ? amount : coordinate + amount;
                break;
            case 'g':
                moved = onGrid(part, coordinate, amount, absolute);
                break;
            case 't':
                moved = atTabStop(part, coordinate, amount, absolute);
                break;
            default:
                break;
        }
        if (!moved) return fault;
        coordinate = saturated(*moved);
        markPosition(horizontal, absolute);
        return kDone;
    }

    // Without a tab record the grid is not known: the move is accepted and
    // leaves the position.
    static std::optional<std::int32_t> onGrid(const TabPart* part, std::int32_t coordinate, std::int32_t amount,
                                              bool absolute) {
        if (part == nullptr) return coordinate;
        if (part->gridUnit < 1) return std::nullopt;
        // A relative move counts from the grid line at or left of the coordinate. With unit 8 and
        // coordinate 19 the base is 2, so +1 gives 24 and -1 gives 8; from -3 the base is -1, and
        // +1 gives 0.
        const std::int32_t base = absolute ? 0 : floorDivide(coordinate, part->gridUnit);
        return (base + amount) * part->gridUnit;
    }

    static std::optional<std::int32_t> atTabStop(const TabPart* part, std::int32_t coordinate, std::int32_t amount,
                                                 bool absolute) {
        if (!absolute) {
            if (part == nullptr) return coordinate;
            // Turning -32768 around for leftward moves makes 32768, which no longer fits 16 bits
            // and is clamped to 32767.
            return textview_stepTab(part->stops, saturated(amount), saturated(coordinate));
        }
        if (amount < 0 || amount > static_cast<std::int32_t>(kLastTabStop)) return std::nullopt;
        if (part == nullptr) return coordinate;
        const std::size_t index = static_cast<std::size_t>(amount);
        // Looks for the end mark before the wanted index, because the entries behind it are not
        // stops and may hold leftovers.
        for (std::size_t before = 0; before < index; ++before) {
            if (part->stops[before] == kTabStopsEnd) return std::nullopt;
        }
        const std::int16_t stop = part->stops[index];
        // An absolute move to a deleted stop fails, whereas relative steps pass over it.
        if (stop == kTabStopsEnd || stop == kDeletedTabStop) return std::nullopt;
        return stop;
    }

    // Once a coordinate has been set absolutely, later relative moves only refine it and it stays
    // marked absolute. Starting from an empty mask, "Hpa100,Hpr5" leaves x at 105 with absoluteX
    // and xSetByH set and relativeX clear.
    void markPosition(bool horizontal, bool absolute) {
        if (horizontal) {
            if (absolute) {
                mask() = (mask() | Change::absoluteX | Change::xSetByH) & ~std::uint32_t{Change::relativeX};
            } else if ((mask() & Change::absoluteX) == 0) {
                mask() |= Change::relativeX;
            }
        } else if (absolute) {
            mask() = (mask() | Change::absoluteY) & ~std::uint32_t{Change::relativeY};
        } else if ((mask() & Change::absoluteY) == 0) {
            mask() |= Change::relativeY;
        }
    }

    // P f: the first line; P n [k]: k lines down; P r: the line's start.
    Result applyLine(const Item& item) {
        TextPosition& position = *request_.position;
        if (item.key1 == 'n' && (item.isKeyOnly() || item.isKeyAndNumber())) {
            CharacterHeightInfo height{' ', 0, 0, 0, 0, 0, 0};
            // Measures in the font the view has at this point, so an F item earlier in the code
            // counts. A failure returns before the position is changed.
            const Result measured = callRegistered(kFontHeight, view().font, argumentOf(&height));
            if (isFailure(measured)) return measured;
            const std::int32_t lines = item.num1.value_or(1);
            // With font height 12, line gap 2 and vertical spacing 1 a line is 15 high, so "Pn3"
            // moves y by 45. A negative count moves up.
            position.y = saturated(position.y + lines * (height.fontHeight + height.lineGap + view().verticalSpacing));
            if ((mask() & Change::absoluteY) == 0) mask() |= Change::relativeY;
        } else if (item.isKeyOnly() && (item.key1 == 'f' || item.key1 == 'r')) {
            if (item.key1 == 'f') {
                position.y = 0;
                mask() |= Change::absoluteY | Change::firstLine;
            }
        } else {
            return Code::badP;
        }
        // Reached by all three forms once they succeed, so a new line also starts at the left.
        // xSetByH is not set here, which lets the mask tell an absolute H from a P item.
        position.x = 0;
        mask() |= Change::absoluteX;
        return kDone;
    }

    TextViewParseRequest& request_;
    TextReader& reader_;
    // Length of the number or item being read, restarted by readViewNumber and readItem. It is
    // compared with the limit only after the whole item has been read.
    int length_ = 0;
};

}  // namespace
}  // namespace views

kernel::Result textview_parseView(kernel::Instance instance, kernel::Argument argument) {
    using namespace kernel;
    Result result = kDone;
    if (argument == kNoArgument) {
        result = TextviewCode::noArgument;
    } else {
        TextViewParseRequest& request = recordAt<TextViewParseRequest>(argument);
        // Cleared before parsing because the items only add their bits, and so that an early
        // failure leaves an empty mask instead of that of an earlier call.
        request.changeMask = 0;
        result = views::ViewCodeParser(request).parse(instance);
    }
    return report(result == kDone ? kHandedBack : result, views::kParseViewName, instance, argument);
}

}  // namespace input
