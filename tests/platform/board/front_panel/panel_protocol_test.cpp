// The front panel's terminal protocol: lines and raw keys read into the
// actions of keys and knobs, within the reader's bounds.

#include "platform/board/front_panel/panel_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace board::panel {
namespace panel_protocol_test {

using Kind = PanelAction::Kind;

// An action as the tests write it: kind, key or knob, steps.
struct Played {
    Kind kind;
    int keyOrKnob;
    int steps;
    bool operator==(const Played&) const = default;
};

// Lets a failed comparison print the action's fields; it has to stay in the namespace of Played
// for gtest to find it.
std::ostream& operator<<(std::ostream& out, const Played& played) {
    return out << "{" << static_cast<int>(played.kind) << ", " << played.keyOrKnob << ", " << played.steps << "}";
}

struct Reading {
    std::vector<Played> actions;
    std::string replies;
};

// Feeds the bytes as one chunk and then tells the reader that the chunk has ended. Without
// endOfChunk a lone escape would stay pending, as it could still begin a sequence. The reader
// keeps its state between calls, while the returned reading holds only what this chunk produced.
Reading readAll(PanelReader& reader, const std::string& bytes) {
    std::vector<PanelAction> actions;
    Reading reading;
    reader.read(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), actions,
                reading.replies);
    reader.endOfChunk(actions);
    for (const PanelAction& action : actions) {
        // A turn carries its number in knob, the other kinds in key.
        reading.actions.push_back({action.kind, action.kind == Kind::turn ? action.knob : action.key, action.steps});
    }
    return reading;
}

// A new reader for each call starts in line mode with nothing pending.
Reading readAll(const std::string& bytes) {
    PanelReader reader;
    return readAll(reader, bytes);
}

// The key number holds the column above the three row bits, but a typed code has the row digit
// first: 0x17 is row 1, column 7, which makes 7 * 8 + 1 = 57.
constexpr int key(int row, int column) { return column * 8 + row; }

TEST(PanelLines, KeysByLegendOrCodeHoldReleaseAndKnobs) {
    struct Case {
        const char* line;
        std::vector<Played> actions;
    };
    // Legends match in either case, spaces around them and a carriage return are dropped, and a
    // knob count without a sign is positive. A release names no key, so its number is 0.
    const std::vector<Case> cases{
        {"ENTER\n", {{Kind::click, key(4, 7), 0}}},
        {"enter\r\n", {{Kind::click, key(4, 7), 0}}},
        {"  SK3  \n", {{Kind::click, key(2, 2), 0}}},
        {"TONE\n", {{Kind::click, key(0, 0), 0}}},
        {"7\n.\n", {{Kind::click, key(4, 1), 0}, {Kind::click, key(4, 5), 0}}},
        {"0x17\n", {{Kind::click, key(1, 7), 0}}},
        {"0x50\n", {{Kind::click, key(5, 0), 0}}},
        {"hold LOCAL\nrelease\n", {{Kind::hold, key(1, 7), 0}, {Kind::release, 0, 0}}},
        {"knob 1 +3\n", {{Kind::turn, 1, 3}}},
        {"KNOB 2 -1\n", {{Kind::turn, 2, -1}}},
        {"knob 2 31\n", {{Kind::turn, 2, 31}}},
        {"\n\n   \n", {}},
    };
    for (const Case& c : cases) {
        const Reading reading = readAll(c.line);
        EXPECT_EQ(reading.actions, c.actions) << c.line;
        EXPECT_EQ(reading.replies, "") << c.line;
    }
    EXPECT_EQ(keyLegends().size(), 36u);
}

TEST(PanelLines, WrongLinesAreAnsweredAndChangeNothing) {
    // 0x18 would be column 8, past the last one, 7. Knob counts run from 1 to 31 in either
    // direction, so 32 and 0 are refused. The last string is given its length because it contains
    // a zero byte, which would otherwise end it early.
    const std::vector<std::string> wrong{"ENTERR\n", "0x18\n", "0x80\n", "0x\n", "knob 3 +1\n", "knob 1 +32\n",
                                         "knob 1 0\n", "knob 1\n", "knob 1 +3 4\n", "hold\n", "hold XYZ\n",
                                         "SK3 SK4\n", std::string("\x01\xff\0z\n", 5)};
    for (const std::string& line : wrong) {
        const Reading reading = readAll(line);
        EXPECT_TRUE(reading.actions.empty()) << line;
        EXPECT_TRUE(reading.replies.starts_with(kReplyPrefix)) << line;
        // Replies may quote the faulty line, so its control bytes must not reach the terminal.
        for (const char c : reading.replies) EXPECT_TRUE(c == '\n' || std::isprint(static_cast<unsigned char>(c))) << line;
    }
    EXPECT_EQ(readAll("panel: unknown key X\n").replies, "") << "an echo of a reply is passed over";
    EXPECT_NE(readAll("help\n").replies.find("ENTER"), std::string::npos);
}

TEST(PanelLines, ALineBeyondTheLimitIsDroppedWholeAndTheNextOneRead) {
    PanelReader reader;
    // The first ENTER belongs to the overlong line and is dropped with it; only the second, on a
    // line of its own, clicks. The whole line draws one reply.
    const Reading overlong = readAll(reader, std::string(kLongestLine, 'A') + "ENTER\nENTER\n");
    EXPECT_EQ(overlong.replies, std::string(kReplyPrefix) + "line too long\n");
    EXPECT_EQ(overlong.actions, (std::vector<Played>{{Kind::click, key(4, 7), 0}}));
    // The end of a chunk does not end a line: SK waits until the next chunk completes it to SK1.
    const Reading split1 = readAll(reader, "SK");
    const Reading split2 = readAll(reader, "1\n");
    EXPECT_TRUE(split1.actions.empty());
    EXPECT_EQ(split2.actions, (std::vector<Played>{{Kind::click, key(2, 0), 0}})) << "a line across chunks";
}

TEST(PanelRawKeys, KeysOfATerminalBecomePanelKeysAndKnobSteps) {
    PanelReader reader;
    EXPECT_NE(readAll(reader, "raw\n").replies.find("raw keys"), std::string::npos);
    EXPECT_TRUE(reader.raw());
    struct Case {
        const char* typed;
        std::vector<Played> actions;
    };
    // Escape is a key of its own when nothing follows it in the chunk, or when a second escape
    // does. Up and down turn knob 2, right and left turn knob 1, and a modifier as in 1;5C is
    // ignored. CR LF gives one click, not two. Unknown sequences are consumed whole, otherwise the
    // digits of 99 would click as keys.
    const std::vector<Case> cases{
        {"12.", {{Kind::click, key(3, 1), 0}, {Kind::click, key(3, 2), 0}, {Kind::click, key(4, 5), 0}}},
        {"\r", {{Kind::click, key(4, 7), 0}}},
        {"\r\n", {{Kind::click, key(4, 7), 0}}},
        {"\x1b", {{Kind::click, key(2, 6), 0}}},
        {"\x1bOP\x1bOS", {{Kind::click, key(2, 0), 0}, {Kind::click, key(2, 3), 0}}},
        {"\x1b[15~\x1b[17~", {{Kind::click, key(2, 4), 0}, {Kind::click, key(2, 5), 0}}},
        {"\x1b[[B", {{Kind::click, key(2, 1), 0}}},
        {"\x1b[A\x1b[B\x1b[C\x1bOD", {{Kind::turn, 2, 1}, {Kind::turn, 2, -1}, {Kind::turn, 1, 1}, {Kind::turn, 1, -1}}},
        {"\x1b[1;5C", {{Kind::turn, 1, 1}}},
        {"\x1b\x1b", {{Kind::click, key(2, 6), 0}, {Kind::click, key(2, 6), 0}}},
        {"xyz\x1b[99~\x1b[20~", {}},
    };
    // The cases share one reader, so a sequence left unfinished by one would spoil the next.
    for (const Case& c : cases) EXPECT_EQ(readAll(reader, c.typed).actions, c.actions) << c.typed;
    // The literal is split because E is a hex digit and would otherwise become part of the \x
    // escape.
    const Reading left = readAll(reader, "\x04" "ENTER\n");
    EXPECT_FALSE(reader.raw());
    EXPECT_EQ(left.actions, (std::vector<Played>{{Kind::click, key(4, 7), 0}})) << "Ctrl-D: lines again";
}

TEST(PanelRawKeys, AnEscapeSequenceAcrossChunksAndAnEndlessOneStayBounded) {
    PanelReader reader;
    readAll(reader, "raw\n");
    std::vector<PanelAction> actions;
    std::string replies;
    const std::string start = "\x1b[";
    reader.read(std::span(reinterpret_cast<const std::uint8_t*>(start.data()), start.size()), actions, replies);
    // Unlike a lone escape, an escape with its bracket is clearly the start of a sequence, so the
    // end of the chunk does not turn it into a key.
    reader.endOfChunk(actions);
    EXPECT_TRUE(actions.empty()) << "an unfinished sequence waits for the next chunk";
    EXPECT_EQ(readAll(reader, "C").actions, (std::vector<Played>{{Kind::turn, 1, 1}}));
    // The ~ ends the sequence. None of the 10000 digits may click as a key, and the 5 after the ~
    // must.
    const std::string endless = "\x1b[" + std::string(10000, '1') + "~5";
    EXPECT_EQ(readAll(reader, endless).actions, (std::vector<Played>{{Kind::click, key(3, 6), 0}}))
        << "a sequence too long is dropped, what follows read";
}

}  // namespace panel_protocol_test
}  // namespace board::panel
