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

// The text of a description file; throws std::runtime_error naming it
// (`what` says what it should hold) when it cannot be read.
std::string readDescriptionText(const std::string& path, const char* what);

// Reads the description in the file with `read`; a mistake in it throws
// std::runtime_error naming the file and the line.
template <typename Read>
auto readDescriptionFile(const std::string& path, const char* what, Read read) {
    const std::string text = readDescriptionText(path, what);
    try {
        return read(std::string_view(text));
    } catch (const DescriptionError& error) {
        throw std::runtime_error(path + ": " + error.what());
    }
}

}  // namespace board
