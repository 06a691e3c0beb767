// The SCPI lexer: a table-driven automaton of 36 states over 21 character
// classes that cuts the input into tokens, keeping its state between
// pieces of input, and removes the interface escapes ('&' and three
// letters) from the stream.

#include <cstring>

#include "data/scpi/scpi_lexer_tables.h"
#include "remote/language/scpi_parser.h"
#include "remote/session/remote_session.h"

namespace remote {

namespace {

constexpr std::uint8_t kStateBetweenTokens = 0;
constexpr std::uint8_t kStateError = 19;
constexpr std::size_t kEscapeLength = 3;

constexpr bool isLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The escapes in the order they are compared; the first is the serial poll.
constexpr const char* kInterfaceEscapes[] = {"POL", "GET", "GTL", "LLO", "SFC", "HFC", "DFC"};

// Checks one digit of a #B, #H or #Q number and gives the character to
// store: hexadecimal letters become the characters 10 to 15 places after
// '0', so that subtracting '0' always gives the digit's value.
bool basedDigit(std::uint32_t kind, char c, char& stored) {
    stored = c;
    switch (kind) {
    case kTokenHexadecimal:
        if (c >= 'A' && c <= 'F') {
            stored = static_cast<char>('0' + 10 + (c - 'A'));
            return true;
        }
        return isDigit(c);
    case kTokenBinary:
        return c == '0' || c == '1';
    case kTokenOctal:
        return c >= '0' && c <= '7';
    default:
        return false;
    }
}

}  // namespace

void CScpiParser::StartInput(char* data, std::uint16_t length) {
    tokenStart_ = data;
    remaining_ = length;
    consumed_ = 0;
}

// Appending counts the character as consumed; it is stored while the token
// has room (the clamp after every step makes an over-long token invalid).
void CScpiParser::append(char c) {
    if (fill_ <= static_cast<std::int16_t>(kTokenCapacity)) {
        tokenText_[fill_] = c;
    }
    ++fill_;
    ++consumed_;
}

void CScpiParser::skip() { ++tokenStart_; }

void CScpiParser::beginToken(std::uint32_t& kind) {
    kind = 0;
    fill_ = 0;
    tokenLength_ = 0;
    suffixLength_ = 0;
    suffixStart_ = nullptr;
}

void CScpiParser::putBack() {
    --scan_;
    ++remaining_;
}

void CScpiParser::markSuffixLength() {
    if (suffixStart_ != nullptr) {
        const auto length = static_cast<std::int32_t>(tokenLength_ + consumed_ - escapesThisCall_);
        suffixLength_ = static_cast<std::uint16_t>(length - (suffixStart_ - tokenText_));
    }
}

std::int32_t CScpiParser::CheckInterfaceEscape(const char* text, std::uint32_t length) {
    for (const char* escape : kInterfaceEscapes) {
        if (std::strncmp(text, escape, length) == 0) {
            if (escape == kInterfaceEscapes[0] && session_ != nullptr) {
                session_->SerialPoll();
            }
            return 0;
        }
    }
    return 1;
}

// Checks a complete escape. A known one is removed: the interrupted token
// goes on, or, when the escape stood between tokens, scanning starts anew
// after it. An unknown one becomes an invalid token.
void CScpiParser::endEscape(std::uint32_t& kind, bool& restarted) {
    if (CheckInterfaceEscape(escapeText_, escapeLength_) == 0) {
        state_ = savedState_;
        if (savedState_ == kStateBetweenTokens) {
            tokenStart_ = scan_ + 1;
            consumed_ = 0;
            escapesThisCall_ = 0;
            beginToken(kind);
            restarted = true;
        }
        return;
    }
    for (std::uint32_t i = 0; i < escapeLength_ && fill_ < static_cast<std::int16_t>(kTokenCapacity); ++i) {
        tokenText_[fill_++] = escapeText_[i];
    }
    kind = kTokenInvalid;
    state_ = kStateBetweenTokens;
}

// Carries out one action on the character at scan_; false for an action
// the automaton does not know.
bool CScpiParser::carryOut(std::uint8_t action, std::uint8_t previousState, std::uint32_t& kind, bool& restarted) {
    const char c = *scan_;
    switch (action) {
    case 0:
        append(c);
        break;
    case 1:
        skip();
        break;
    case 2:
        kind = kTokenInvalid;
        putBack();
        break;
    case 3:
        kind = kTokenCommonKeyword;
        skip();
        break;
    case 4:
        kind = kTokenKeyword;
        putBack();
        markSuffixLength();
        break;
    case 5:
        kind = kTokenColonKeyword;
        skip();
        break;
    case 6:
        kind = kTokenPositiveReal;
        append(c);
        break;
    case 7:
        // The digit after '#': the parser reads the block straight from
        // the input that follows it.
        kind = c == '0' ? kTokenIndefiniteBlock : kTokenDefiniteBlock;
        skip();
        consumed_ = 0;
        input_ = tokenStart_;
        break;
    case 8:
        kind = kTokenExponent;
        append(c);
        break;
    case 9:
        kind = kTokenQuery;
        skip();
        break;
    case 10:
        kind = kTokenCompoundSuffix;
        append(c);
        suffixStart_ = nullptr;
        break;
    case 11:
        kind = kTokenWhiteSpace;
        putBack();
        break;
    case 12:
        kind = kTokenComma;
        skip();
        break;
    case 13:
        kind = kTokenSemicolon;
        skip();
        break;
    case 14:
        kind = kTokenLineFeed;
        skip();
        break;
    case 15:
        putBack();
        break;
    case 16:
        // A keyword that begins with the E skipped as a possible exponent.
        tokenText_[fill_++] = 'E';
        ++tokenLength_;
        append(c);
        break;
    case 17:
        kind = kTokenPositiveInteger;
        putBack();
        break;
    case 18:
        kind = kTokenNegativeReal;
        append(c);
        break;
    case 19:
        kind = kTokenNegativeInteger;
        putBack();
        break;
    case 20:
        // The keyword that is the single letter E.
        tokenText_[fill_++] = 'E';
        ++tokenLength_;
        kind = kTokenKeyword;
        putBack();
        break;
    case 21:
        suffixStart_ = tokenText_ + fill_;
        append(c);
        break;
    case 22:
        suffixStart_ = nullptr;
        append(c);
        break;
    case 23:
        markSuffixLength();
        putBack();
        break;
    case 24:
        kind = c == 'B' ? kTokenBinary : c == 'H' ? kTokenHexadecimal : c == 'Q' ? kTokenOctal : kTokenInvalid;
        if (kind == kTokenInvalid) {
            state_ = kStateError;
        }
        skip();
        break;
    case 25: {
        char stored = c;
        if (!basedDigit(kind, c, stored)) {
            kind = kTokenInvalid;
            state_ = kStateError;
        }
        append(stored);
        break;
    }
    case 26:
        kind = kTokenString;
        skip();
        break;
    case 27:
        append(rawChar_);
        break;
    case 28:
        kind = kTokenExpression;
        skip();
        break;
    case 29:
        escapeLength_ = 0;
        savedState_ = previousState;
        skip();
        break;
    case 30:
        skip();
        endEscape(kind, restarted);
        break;
    case 31:
        escapeText_[escapeLength_++] = c;
        ++consumed_;
        ++escapesThisCall_;
        if (escapeLength_ == kEscapeLength) {
            endEscape(kind, restarted);
        }
        break;
    default:
        return false;
    }
    return true;
}

std::int32_t CScpiParser::NextToken(std::uint8_t& newToken, std::uint32_t& kind) {
    tokenStart_ += consumed_;
    consumed_ = 0;
    escapesThisCall_ = 0;
    scan_ = tokenStart_;
    // A call that ran out of input between tokens left nothing to continue.
    if (newToken != 0 || state_ == kStateBetweenTokens) {
        state_ = kStateBetweenTokens;
        escapeLength_ = 0;
        beginToken(kind);
    }
    newToken = 1;
    std::int32_t answer = kInputUsedUp;
    while (remaining_ > 0) {
        *scan_ = static_cast<char>(*scan_ & 0x7F);
        charClass_ = romdata::kScpiCharacterClass[static_cast<std::uint8_t>(*scan_)];
        const std::uint8_t previous = state_;
        action_ = romdata::kScpiAction[state_][charClass_];
        state_ = romdata::kScpiNextState[state_][charClass_];
        rawChar_ = *scan_;
        if (isLower(*scan_)) {
            *scan_ = static_cast<char>(*scan_ - 'a' + 'A');
        }
        bool restarted = false;
        if (!carryOut(action_, previous, kind, restarted)) {
            answer = 2;
            break;
        }
        // The error state means the rest of the unit is one invalid token,
        // however the automaton came there.
        if (state_ == kStateError && previous != kStateError) {
            kind = kTokenInvalid;
        }
        ++scan_;
        --remaining_;
        if (fill_ >= static_cast<std::int16_t>(kTokenCapacity)) {
            fill_ = static_cast<std::int16_t>(kTokenCapacity);
            kind = kTokenInvalid;
            if (state_ != kStateBetweenTokens) {
                state_ = kStateError;
            }
        }
        if (state_ == kStateBetweenTokens && !restarted) {
            answer = kTokenComplete;
            break;
        }
    }
    tokenLength_ = static_cast<std::uint16_t>(tokenLength_ + consumed_ - escapesThisCall_);
    return answer;
}

}  // namespace remote
