// The channel-list tokenizer and parser.

#include "remote/language/channel_list.h"

#include "data/scpi/channel_list_tables.h"
#include "remote/language/scpi_text.h"

namespace remote {

namespace {

// These two must agree with the values in the token kind table. Kind 6 becomes the bit 0x40,
// kChannelInvalid; 10 only keeps the loop running.
constexpr std::uint8_t kKindContinues = 10;
constexpr std::uint8_t kKindInvalid = 6;

constexpr std::int8_t kSyntaxError = 3;
constexpr std::int8_t kMnemonicTooLong = 10;
constexpr std::int8_t kExponentTooLarge = 15;
constexpr std::int8_t kTooManyDigits = 16;
constexpr std::uint8_t kInvalidExpression = 30;
constexpr std::uint8_t kDataOutOfRange = 35;

constexpr std::size_t kNumberTextSize = 128;

// The token text of one call, with the three limits of the append actions.
struct TokenText {
    char* text;
    std::size_t length = 0;

    // At the limit nothing is written and the answer is false. Limits stay below kChannelTokenSize
    // so that the closing NUL still fits.
    bool append(char c, std::size_t limit) {
        if (length >= limit) {
            return false;
        }
        text[length++] = c;
        return true;
    }
    void restart(char c) {
        text[0] = c;
        length = 1;
    }
};

// Good for one run: the tokenizer keeps its position in the text, and the list is the caller's and
// is filled in place.
class ChannelParse {
public:
    ChannelParse(ChannelList& list, const char* text) : list_(list) { tokenizer_.text = text; }

    // Each item reads one token past itself and leaves it in `kind`, so the loop goes on after a
    // comma and stops at the end. "@1,3:5" appends 1, then 3, 4 and 5. Since a comma must be
    // followed by a number or keyword, "@1," is an invalid expression. Tokenizer errors met here
    // are all reported as that, while the item methods pass on the tokenizer's own error.
    std::uint8_t run() {
        std::uint16_t kind = 0;
        if (NextChannelToken(tokenizer_, kind) != 0 || kind != kChannelAt) {
            return kInvalidExpression;
        }
        for (;;) {
            if (NextChannelToken(tokenizer_, kind) != 0 || (kind & (kChannelNumber | kChannelKeyword)) == 0) {
                return kInvalidExpression;
            }
            std::uint8_t error = kind == kChannelKeyword ? keywordItem(kind) : numberItem(kind);
            if (error != 0 || kind == kChannelEnd) {
                return error;
            }
        }
    }

private:
    // A keyword stands for channel 1 and must end the list.
    std::uint8_t keywordItem(std::uint16_t& kind) {
        if (const std::int8_t error = NextChannelToken(tokenizer_, kind); error != 0) {
            return static_cast<std::uint8_t>(error);
        }
        return kind != kChannelEnd ? kInvalidExpression : append(1);
    }

    // A number, or a range of two, followed by ',' or the end.
    std::uint8_t numberItem(std::uint16_t& kind) {
        std::int64_t first = 0;
        // A range sign may follow only the first number; the second call leaves it out, so "1:2:3"
        // is refused.
        if (const std::uint8_t error = value(first, kind, kChannelRange | kChannelComma | kChannelEnd); error != 0) {
            return error;
        }
        if (kind != kChannelRange) {
            return append(first);
        }
        if (const std::int8_t error = NextChannelToken(tokenizer_, kind); error != 0) {
            return static_cast<std::uint8_t>(error);
        }
        if (kind != kChannelNumber) {
            return kInvalidExpression;
        }
        std::int64_t last = 0;
        if (const std::uint8_t error = value(last, kind, kChannelComma | kChannelEnd); error != 0) {
            return error;
        }
        // Ranges may run downwards: "5:3" gives 5, 4, 3, and "4:4" gives 4 once.
        const std::int64_t step = last >= first ? 1 : -1;
        // The end is tested after the append, so both ends are included. A far end costs little:
        // "3:200000" stops with an error at 100, and 3 to 99 stay in the list.
        for (std::int64_t channel = first;; channel += step) {
            if (const std::uint8_t error = append(channel); error != 0) {
                return error;
            }
            if (channel == last) {
                return 0;
            }
        }
    }

    // The number in the token text, with an optional exponent; `kind`
    // receives the token after it, which must be one of `followers`.
    std::uint8_t value(std::int64_t& result, std::uint16_t& kind, std::uint16_t followers) {
        // Copied because the next token overwrites the tokenizer's text.
        char number[kChannelTokenSize];
        for (std::size_t i = 0; i < kChannelTokenSize; ++i) {
            number[i] = tokenizer_.tokenText[i];
        }
        std::int32_t exponent = 0;
        if (const std::int8_t error = NextChannelToken(tokenizer_, kind); error != 0) {
            return static_cast<std::uint8_t>(error);
        }
        if (kind == kChannelExponent) {
            TextToInt32(tokenizer_.tokenText, exponent);
            if (const std::int8_t error = NextChannelToken(tokenizer_, kind); error != 0) {
                return static_cast<std::uint8_t>(error);
            }
        }
        // Checked before the conversion, so a number with a wrong follower is an invalid
        // expression even if it is also too large.
        if ((kind & followers) == 0) {
            return kInvalidExpression;
        }
        char scaled[kNumberTextSize];
        if (ShiftDecimalPoint(scaled, sizeof scaled, number, exponent) != 0 || TextToInt64(scaled, result) != 0) {
            return kDataOutOfRange;
        }
        return 0;
    }

    // The whole value is checked: a large number must not pass as the
    // channel its low bits happen to name.
    std::uint8_t append(std::int64_t channel) {
        // Past this check the value fits the eight-bit entry. Without it, 257 would be stored as
        // 1.
        if (channel < 0 || channel > kHighestChannel) {
            return kDataOutOfRange;
        }
        // 255 is also the highest value the eight-bit `count` can hold, so a larger capacity needs
        // a wider counter. Repeated channels each take an entry.
        if (list_.count >= kChannelListCapacity) {
            return kInvalidExpression;
        }
        list_.channel[list_.count++] = static_cast<std::uint8_t>(channel);
        return 0;
    }

    ChannelList& list_;
    ChannelTokenizer tokenizer_;
};

}  // namespace

// Position and state stay in the tokenizer between calls, so each call goes on where the last one
// stopped. Every character selects an action, a token kind and a next state from the tables, until
// the kind is no longer "continues".
std::int8_t NextChannelToken(ChannelTokenizer& tokenizer, std::uint16_t& kind) {
    if (tokenizer.started == 0) {
        tokenizer.position = 0;
        tokenizer.state = 0;
        tokenizer.started = 1;
    }
    TokenText token{tokenizer.tokenText};
    std::int8_t error = 0;
    std::uint8_t tokenKind = kKindContinues;
    while (tokenKind == kKindContinues) {
        // The mask keeps the table index within 0 to 127, also where char is signed.
        const auto c = static_cast<std::uint8_t>(tokenizer.text[tokenizer.position] & 0x7F);
        const std::uint8_t charClass = romdata::kChannelCharacterClass[c];
        const std::uint8_t action = romdata::kChannelAction[tokenizer.state][charClass];
        tokenKind = romdata::kChannelTokenKind[tokenizer.state][charClass];
        const std::uint8_t next = romdata::kChannelNextState[tokenizer.state][charClass];
        const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c);
        bool appended = true;
        // An appending action sets its own error beforehand; it counts only if the append fails
        // and is cleared below otherwise. The limits are 79 characters for case 0, 40 for case 4
        // and 3 for case 5, so a fourth character there gives error 15.
        switch (action) {
        case 0:
            appended = token.append(upper, kChannelTokenSize - 1);
            error = kMnemonicTooLong;
            break;
        case 2:
            token.restart(upper);
            break;
        case 4:
            appended = token.append(upper, 40);
            error = kTooManyDigits;
            break;
        case 5:
            appended = token.append(upper, 3);
            error = kExponentTooLarge;
            break;
        case 6:
            token.length = 0;
            break;
        default:
            break;  // 1 skips the character, 3 leaves it unread
        }
        // An unread character is seen again by the next step or call, so the one that ends a token
        // can also begin the next.
        if (action != 3) {
            ++tokenizer.position;
        }
        // Leaves the loop before the error is cleared, so the caller gets the overflow's own row
        // and not the general syntax error.
        if (!appended) {
            tokenKind = kKindInvalid;
            tokenizer.state = 0;
            break;
        }
        error = 0;
        tokenizer.state = next;
    }
    tokenizer.tokenText[token.length] = '\0';
    // Turned into a bit so that callers can test for several kinds at once: kind 8 becomes 0x100,
    // kChannelNumber.
    kind = static_cast<std::uint16_t>(1u << tokenKind);
    if (tokenKind == kKindInvalid && error == 0) {
        error = kSyntaxError;
    }
    return error;
}

// The whole status is replaced, so whatever `result` held before is lost; an error index of 0
// means the text was read to its end.
void ParseChannelList(ChannelList& list, const char* text, receiver::StatusRecord& result) {
    list.count = 0;
    result = receiver::StatusRecord{};
    result.errorIndex = ChannelParse(list, text).run();
}

}  // namespace remote
