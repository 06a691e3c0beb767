/*
 * Collects a request head byte by byte and cuts it into lines as they end. The first line that
 * isn't empty gives the method and path and marks where the header fields begin; the next empty
 * line completes the head. The raw text is kept, and a field lookup searches it afresh on each
 * call. Once the head is complete or refused, its state no longer changes.
 */
#include "links/web/http_request.h"

#include <algorithm>
#include <cctype>

namespace links::web {

namespace {

bool sameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

HttpRequestHead::State HttpRequestHead::Feed(const char* data, std::size_t length) {
    for (std::size_t i = 0; i < length && state_ == State::incomplete; ++i) {
        // A head of exactly 8192 bytes can still complete; needing one byte more refuses it.
        if (head_.size() == kHeadLimit) {
            state_ = State::refused;
            break;
        }
        head_.push_back(data[i]);
        if (data[i] != '\n') continue;
        std::string_view line(head_.data() + lineStart_, head_.size() - lineStart_ - 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Moved on before takeLine, which records it as the start of the fields when this line is
        // the request line.
        lineStart_ = head_.size();
        takeLine(line);
    }
    return state_;
}

// Empty lines before the request line are passed over, as clients may
// send one after an earlier request.
void HttpRequestHead::takeLine(std::string_view line) {
    if (requestLineSeen_) {
        if (line.empty()) state_ = State::complete;
        return;
    }
    if (line.empty()) return;
    requestLineSeen_ = true;
    fieldsStart_ = lineStart_;
    const std::size_t blank = line.find(' ');
    if (blank == 0 || blank == std::string_view::npos || blank + 1 >= line.size() || line[blank + 1] != '/') {
        state_ = State::refused;
        return;
    }
    // Copied, as the line is a view into head_, whose buffer may move as more bytes come.
    method_ = line.substr(0, blank);
    const std::string_view rest = line.substr(blank + 1);
    const std::size_t end = rest.find(' ');
    path_ = rest.substr(0, std::min({end, rest.size(), kPathLimit}));
    if (end == std::string_view::npos) state_ = State::complete;
}

// The answer is a view into head_, so feeding an incomplete head further may invalidate it.
std::string_view HttpRequestHead::Field(std::string_view name) const {
    std::string_view rest(head_);
    rest.remove_prefix(requestLineSeen_ ? fieldsStart_ : rest.size());
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos && sameWord(trimmed(line.substr(0, colon)), name)) {
            return trimmed(line.substr(colon + 1));
        }
    }
    return {};
}

}  // namespace links::web
