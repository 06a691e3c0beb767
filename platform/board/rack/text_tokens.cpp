/*
 * Splits a description into tokens once, in the constructor, and then hands them out in order
 * through one position, next_. Tokens keep their own copy of the text, so the source need not
 * outlive the reader. peek and accept look ahead without failing, while take and the methods built
 * on it throw a DescriptionError when the token is missing or of the wrong kind.
 */
#include "platform/board/rack/text_tokens.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

namespace board {

DescriptionError::DescriptionError(int line, const std::string& what)
    : std::runtime_error("line " + std::to_string(line) + ": " + what) {}

TokenReader::TokenReader(std::string_view source) {
    int line = 1;
    std::size_t i = 0;
    while (i < source.size()) {
        const char c = source[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '#') {
            while (i < source.size() && source[i] != '\n') ++i;
        } else if (c == '"') {
            const std::size_t close = source.find('"', i + 1);
            // Quoted text stays on one line, which keeps the line count right; inside it # is an
            // ordinary character.
            if (close == std::string_view::npos || source.substr(i, close - i).find('\n') != std::string_view::npos) {
                throw DescriptionError(line, "text without its closing quote");
            }
            tokens_.push_back({std::string(source.substr(i + 1, close - i - 1)), true, line});
            i = close + 1;
        } else {
            const std::size_t start = i;
            // A word also ends at # or a quote, so 12#x gives the word 12 and a comment.
            while (i < source.size() && !std::isspace(static_cast<unsigned char>(source[i])) && source[i] != '#' &&
                   source[i] != '"') {
                ++i;
            }
            tokens_.push_back({std::string(source.substr(start, i - start)), false, line});
        }
    }
}

std::string_view TokenReader::peek() const { return atEnd() ? std::string_view() : tokens_[next_].text; }

Token TokenReader::take() {
    if (atEnd()) fail("the description ends too early");
    return tokens_[next_++];
}

// A quoted token does not match here or in accept, so a name "end" is not taken for the keyword.
void TokenReader::expect(std::string_view word) {
    const Token token = take();
    if (token.quoted || token.text != word) fail("expected " + std::string(word) + ", found " + token.text);
}

// Leaves the token in place when it does not match, so callers can try one word after another.
bool TokenReader::accept(std::string_view word) {
    if (atEnd() || tokens_[next_].quoted || tokens_[next_].text != word) return false;
    ++next_;
    return true;
}

std::int64_t TokenReader::takeNumber() {
    const Token token = take();
    std::string_view text = token.text;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) text.remove_prefix(1);
    int base = 10;
    // from_chars does not know the 0x prefix, so it is removed here, after the sign: -0x10 becomes
    // -16.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole token must be used up, so 12ab is refused, as is a value too large for 64 bits.
    if (token.quoted || text.empty() || error != std::errc() || end != text.data() + text.size()) {
        fail("expected a number, found " + token.text);
    }
    return negative ? -value : value;
}

std::string TokenReader::takeText() {
    const Token token = take();
    if (!token.quoted) fail("expected a quoted text, found " + token.text);
    return token.text;
}

// The line of the token to be taken next, or of the last one when all are taken. The empty case
// comes first because size() - 1 would wrap around.
int TokenReader::line() const {
    if (tokens_.empty()) return 1;
    return tokens_[std::min(next_, tokens_.size() - 1)].line;
}

std::string readDescriptionText(const std::string& path, const char* what) {
    std::ifstream file(path);
    if (!file) throw std::runtime_error(std::string("cannot read the ") + what + " " + path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Does not return; callers rely on that when they go on to use a value they have just checked.
void TokenReader::fail(const std::string& what) const { throw DescriptionError(line(), what); }

}  // namespace board
