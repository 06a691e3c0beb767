/*
 * Turns typed bytes into panel actions and reply text, one byte at a time. PanelReader::read hands
 * each byte to the line reader or the raw-key reader by testing raw_ afresh, so a switch of mode
 * in the middle of a chunk holds from the next byte on. The unfinished line, the escape state and
 * the carriage-return flag stay in the reader between calls, so input may be split over chunks.
 * The caller runs endOfChunk after read; until then an Escape that ends the chunk stays pending.
 */
#include "platform/board/front_panel/panel_protocol.h"

#include <algorithm>
#include <cctype>

namespace board::panel {
namespace {

// Raw mode looks its keys up here by name: the digits, ".", "ENTER", "ESC" and "SK1" to "SK6" must
// stay in the table under these names, because click does not check that the lookup succeeded.
constexpr KeyLegend kLegends[] = {
    {"TONE", 0, 0},    {"SQU", 0, 1},      {"MGC", 0, 2},   {"AFC", 0, 3},  {"ATT", 0, 4},   {"BW", 0, 5},
    {"DEMOD", 0, 6},   {"LEV", 1, 0},      {"STEPUP", 1, 1}, {"STEPDOWN", 1, 2}, {"STORE", 1, 3}, {"RCL", 1, 4},
    {"LOCAL", 1, 7},   {"SK1", 2, 0},      {"SK2", 2, 1},   {"SK3", 2, 2},  {"SK4", 2, 3},   {"SK5", 2, 4},
    {"SK6", 2, 5},     {"ESC", 2, 6},      {"ANT", 2, 7},   {"LOCK", 3, 0}, {"1", 3, 1},     {"2", 3, 2},
    {"3", 3, 3},       {"FREQ", 3, 4},     {"4", 3, 5},     {"5", 3, 6},    {"6", 3, 7},     {"7", 4, 1},
    {"8", 4, 2},       {"9", 4, 3},        {"MEM", 4, 4},   {".", 4, 5},    {"0", 4, 6},     {"ENTER", 4, 7},
};

constexpr std::size_t kLongestSequence = 16;
constexpr std::size_t kLongestEchoedName = 20;
constexpr char kEscape = 0x1B;
constexpr char kEndOfLines = 0x04;  // Ctrl-D

// The sizes are compared first because std::equal reads as many characters of b as a has. The
// casts keep bytes above 0x7F from reaching toupper as negative values, which it does not allow.
bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// Gives the controller's number, not the grid position: "LOCAL" at row 1, column 7 becomes 7 * 8 +
// 1 = 57.
std::optional<std::uint8_t> legendKey(std::string_view name) {
    for (const KeyLegend& legend : kLegends) {
        if (equalIgnoringCase(legend.name, name)) return controllerKey(legend.row, legend.column);
    }
    return std::nullopt;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    const int lower = std::tolower(static_cast<unsigned char>(c));
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// "0xRC": row R and column C of the controller's 8 by 8 key grid.
std::optional<std::uint8_t> codeKey(std::string_view name) {
    // One or two digits may follow the prefix, so "0x7" is accepted and means row 0, column 7.
    if (name.size() < 3 || name.size() > 4 || name[0] != '0' || (name[1] != 'x' && name[1] != 'X')) return std::nullopt;
    int code = 0;
    for (const char c : name.substr(2)) {
        const int digit = hexDigit(c);
        if (digit < 0) return std::nullopt;
        code = code * 16 + digit;
    }
    // The high four bits are the row and the low four the column: "0x17" is 23, so row 1 and
    // column 7. Each half can reach 15, so "0x80" and "0x08" pass the digit test and are refused
    // only by the grid check.
    const int row = code >> 4;
    const int column = code & 0x0F;
    if (row >= kGridRows || column >= kGridColumns) return std::nullopt;
    return controllerKey(static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column));
}

std::optional<std::uint8_t> keyNamed(std::string_view name) {
    if (const auto key = legendKey(name)) return key;
    return codeKey(name);
}

// A name as it may be shown back: printable, and not too long.
std::string shown(std::string_view name) {
    // Control characters come back as "?", so an escape sequence in a bad name does not act on the
    // terminal that shows the reply. A name of 25 characters comes back as its first 20 and "...".
    std::string printable;
    for (const char c : name.substr(0, kLongestEchoedName)) {
        printable += std::isprint(static_cast<unsigned char>(c)) != 0 ? c : '?';
    }
    if (name.size() > kLongestEchoedName) printable += "...";
    return printable;
}

// The words are views into the caller's line, so they hold only while that line is neither changed
// nor destroyed.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> found;
    std::size_t at = 0;
    // The longest command has three words; a fourth is enough to show that there are too many, and
    // the rest of the line need not be split. "knob 1 +3 x" gives four words and so fails the test
    // for three.
    while (at < line.size() && found.size() < 4) {
        while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at])) != 0) ++at;
        const std::size_t start = at;
        while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at])) == 0) ++at;
        if (at > start) found.push_back(line.substr(start, at - start));
    }
    return found;
}

// A step count: an optional sign and 1 to 31.
std::optional<int> stepCount(std::string_view text) {
    int sign = 1;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        sign = text[0] == '-' ? -1 : 1;
        text.remove_prefix(1);
    }
    // Two digits at most keep the sum below 100, so it cannot overflow however long the text.
    // "-05" gives -5, while "0", "32", "+" and "005" are refused.
    if (text.empty() || text.size() > 2) return std::nullopt;
    int count = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        count = count * 10 + (c - '0');
    }
    if (count < 1 || count > kLargestKnobStep) return std::nullopt;
    return sign * count;
}

std::string reply(std::string_view text) { return std::string(kReplyPrefix) + std::string(text) + "\n"; }

std::string legendList() {
    std::string list = "keys:";
    for (const KeyLegend& legend : kLegends) {
        list += ' ';
        list += legend.name;
    }
    list += " (or 0xRC, the row and column); hold KEY, release, knob 1|2 +N|-N, raw";
    return reply(list);
}

// The legend must be one of kLegends: the result of the lookup is used unchecked.
PanelAction click(std::string_view legend) { return {PanelAction::Kind::click, *legendKey(legend)}; }
PanelAction turn(int knob, int steps) { return {PanelAction::Kind::turn, 0, knob, steps}; }

}  // namespace

std::span<const KeyLegend> keyLegends() { return kLegends; }

void PanelReader::read(std::span<const std::uint8_t> bytes, std::vector<PanelAction>& actions, std::string& replies) {
    for (const std::uint8_t byte : bytes) {
        if (raw_) {
            readRawByte(byte, actions, replies);
        } else {
            readLineByte(static_cast<char>(byte), actions, replies);
        }
    }
}

void PanelReader::readLineByte(char byte, std::vector<PanelAction>& actions, std::string& replies) {
    if (byte == '\n' || byte == '\r') {
        // An overlong line is answered once, at its end, and none of it is carried out, not even
        // the part that fitted.
        if (overlong_) {
            replies += reply("line too long");
        } else {
            takeLine(actions, replies);
        }
        line_.clear();
        overlong_ = false;
        return;
    }
    // A line of exactly 80 characters is still taken; the 81st sets the flag, and what follows is
    // thrown away up to the line's end.
    if (line_.size() < kLongestLine) {
        line_ += byte;
    } else {
        overlong_ = true;
    }
}

void PanelReader::takeLine(std::vector<PanelAction>& actions, std::string& replies) {
    if (line_.starts_with(kReplyPrefix)) return;
    const std::vector<std::string_view> said = words(line_);
    if (said.empty()) return;
    const std::string_view first = said[0];
    if (said.size() == 1 && equalIgnoringCase(first, "help")) {
        replies += legendList();
    } else if (said.size() == 1 && equalIgnoringCase(first, "raw")) {
        // The caller clears line_ as soon as this returns, and raw mode never adds to it, so line
        // mode later resumes with an empty line.
        raw_ = true;
        replies += reply("raw keys: digits . Enter Esc, F1-F6 the softkeys, Left/Right knob 1, Down/Up knob 2; "
                         "Ctrl-D for lines");
    } else if (said.size() == 1 && equalIgnoringCase(first, "release")) {
        actions.push_back({PanelAction::Kind::release});
    } else if (equalIgnoringCase(first, "knob")) {
        // The step count stays empty unless there are exactly three words, so said[1] is read
        // below only when it exists. "knob 1" and "knob 1 +40" both end in the usage reply.
        const auto steps = said.size() == 3 ? stepCount(said[2]) : std::nullopt;
        if (steps && (said[1] == "1" || said[1] == "2")) {
            actions.push_back(turn(said[1] == "1" ? 1 : 2, *steps));
        } else {
            replies += reply("knob 1 or 2 and a step count from 1 to 31 with its sign, as in knob 1 +3");
        }
    } else if (equalIgnoringCase(first, "hold") && said.size() == 2) {
        if (const auto key = keyNamed(said[1])) {
            actions.push_back({PanelAction::Kind::hold, *key});
        } else {
            replies += reply("unknown key " + shown(said[1]) + " (help lists the keys)");
        }
    } else if (said.size() == 1 && keyNamed(first)) {
        actions.push_back({PanelAction::Kind::click, *keyNamed(first)});
    } else {
        // Shows the whole line and not just its first word, since lines with too many words end
        // here too, such as "SK1 SK2" or "hold" with no key.
        replies += reply("unknown key " + shown(line_) + " (help lists the keys)");
    }
}

// Bytes that belong to an escape sequence are used up inside the switch and return. Only a byte
// outside a sequence, or one that shows the Escape before it to have been a key of its own, goes
// on to the plain keys below.
void PanelReader::readRawByte(std::uint8_t byte, std::vector<PanelAction>& actions, std::string& replies) {
    const char c = static_cast<char>(byte);
    switch (escape_) {
        case Escape::none:
            break;
        case Escape::started:
            if (c == '[' || c == 'O') {
                escape_ = c == '[' ? Escape::csi : Escape::ss3;
                sequence_.clear();
                return;
            }
            // No sequence followed, so the Escape was the key, and the present byte still counts:
            // Escape then "5" clicks ESC and 5, and of two Escapes the second starts anew.
            actions.push_back(click("ESC"));
            escape_ = Escape::none;
            break;
        case Escape::csi:
            // The Linux console sends F1 to F5 as ESC [ [ A to E. This test must come before the
            // next one, because "[" is 0x5B and would otherwise pass for the byte that ends a
            // sequence.
            if (sequence_.empty() && c == '[') {
                escape_ = Escape::linuxFunction;
            } else if (byte >= 0x40 && byte <= 0x7E) {
                // A sequence grown too long is read to its end and dropped.
                if (sequence_.size() <= kLongestSequence) finishSequence(c, actions);
                escape_ = Escape::none;
            } else if (sequence_.size() <= kLongestSequence) {
                // The text may grow to 17 bytes, one more than kLongestSequence; that extra byte
                // is what marks it as too long when the final byte comes.
                sequence_ += c;
            }
            return;
        case Escape::ss3:
            finishSequence(c, actions);
            escape_ = Escape::none;
            return;
        case Escape::linuxFunction:
            if (c >= 'A' && c <= 'E') actions.push_back(click("SK" + std::to_string(c - 'A' + 1)));
            escape_ = Escape::none;
            return;
    }
    if (c == kEscape) {
        escape_ = Escape::started;
    } else if ((c >= '0' && c <= '9') || c == '.') {
        actions.push_back(click(std::string_view(&c, 1)));
    } else if (c == '\r' || (c == '\n' && !afterCarriageReturn_)) {
        actions.push_back(click("ENTER"));
    } else if (c == kEndOfLines) {
        raw_ = false;
        replies += reply("lines");
    }
    afterCarriageReturn_ = c == '\r';
}

// For the arrows and F1 to F4 the final byte alone decides, so an arrow sent with a modifier, as
// in ESC [ 1;5A, turns the knob like a plain one. Only "~" needs the number collected in
// sequence_. Other finals give no action.
void PanelReader::finishSequence(char final, std::vector<PanelAction>& actions) {
    switch (final) {
        case 'A': actions.push_back(turn(2, 1)); return;
        case 'B': actions.push_back(turn(2, -1)); return;
        case 'C': actions.push_back(turn(1, 1)); return;
        case 'D': actions.push_back(turn(1, -1)); return;
        case 'P':
        case 'Q':
        case 'R':
        case 'S': actions.push_back(click("SK" + std::to_string(final - 'P' + 1))); return;
        case '~': break;
        default: return;
    }
    // ESC [ 11~ to 15~ and 17~: F1 to F6 (the number before any ";").
    const std::string number = sequence_.substr(0, sequence_.find(';'));
    const int softkeys[][2] = {{11, 1}, {12, 2}, {13, 3}, {14, 4}, {15, 5}, {17, 6}};
    for (const auto& [code, softkey] : softkeys) {
        if (number == std::to_string(code)) actions.push_back(click("SK" + std::to_string(softkey)));
    }
}

// Only an Escape with nothing after it is settled here. A sequence already past its "[" or "O"
// keeps its state and goes on with the next chunk.
void PanelReader::endOfChunk(std::vector<PanelAction>& actions) {
    if (escape_ != Escape::started) return;
    actions.push_back(click("ESC"));
    escape_ = Escape::none;
}

}  // namespace board::panel
