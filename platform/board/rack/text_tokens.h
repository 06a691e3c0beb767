#pragma once
// The words of a description file: blank-separated words and numbers,
// "quoted texts" (which may hold blanks), and comments from # to the end of
// the line. Every word remembers its line for error messages.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace board {

class DescriptionError : public std::runtime_error {
public:
    DescriptionError(int line, const std::string& what);
};

struct Token {
    std::string text;
    bool quoted = false;
    int line = 0;
};

class TokenReader {
public:
    explicit TokenReader(std::string_view source);

    bool atEnd() const { return next_ >= tokens_.size(); }
    // The next word without taking it; empty at the end.
    std::string_view peek() const;
    Token take();
    // Takes the next word and fails unless it is `word`.
    void expect(std::string_view word);
    // Takes the next word if it is `word`.
    bool accept(std::string_view word);
    std::int64_t takeNumber();
    std::string takeText();
    int line() const;
    [[noreturn]] void fail(const std::string& what) const;

private:
    std::vector<Token> tokens_;
    std::size_t next_ = 0;
};

}  // namespace board
