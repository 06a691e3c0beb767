#pragma once
// What a person at a terminal types to press the front panel, read into
// the actions of the panel's keys and knobs. Two modes:
//
// Lines (each ended by a line feed or a carriage return, at most
// kLongestLine characters; names in any case):
//   NAME | 0xRC     press and release a key: its legend (see keyLegends)
//                   or its grid code, row R and column C (0x17: row 1,
//                   column 7)
//   hold KEY        press a key and keep it pressed
//   release         release the key held
//   knob 1|2 +N|-N  turn knob 1 or 2 by N steps (1 to 31)
//   raw             switch to raw keys
//   help            list the key legends
//
// Raw keys, one action per key typed: digits and "." the keypad, Enter
// ENTER, Escape ESC, F1 to F6 the softkeys, Left and Right knob 1, Down and
// Up knob 2, one step each; Ctrl-D goes back to lines. Everything else is
// passed over.
//
// Whatever the bytes, the reader keeps to its bounds: a line or an escape
// sequence that grows too long is dropped.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace board::panel {

inline constexpr std::size_t kLongestLine = 80;
inline constexpr int kLargestKnobStep = 31;
inline constexpr std::uint8_t kGridRows = 8;
inline constexpr std::uint8_t kGridColumns = 8;

struct PanelAction {
    enum class Kind { click, hold, release, turn };
    Kind kind;
    std::uint8_t key = 0;  // the controller's key number: column * 8 + row
    int knob = 0;          // 1 or 2
    int steps = 0;
};

struct KeyLegend {
    std::string_view name;
    std::uint8_t row;
    std::uint8_t column;
};

// The front panel's keys by their legends, row by row.
std::span<const KeyLegend> keyLegends();

constexpr std::uint8_t controllerKey(std::uint8_t row, std::uint8_t column) {
    return static_cast<std::uint8_t>(column * kGridRows + row);
}

// Reads what a connection sends, chunk by chunk, into actions and the
// replies to send back.
class PanelReader {
public:
    void read(std::span<const std::uint8_t> bytes, std::vector<PanelAction>& actions, std::string& replies);
    // The chunk ended: an Escape on its own was the Escape key.
    void endOfChunk(std::vector<PanelAction>& actions);
    bool raw() const { return raw_; }

private:
    enum class Escape { none, started, csi, ss3, linuxFunction };

    void readLineByte(char byte, std::vector<PanelAction>& actions, std::string& replies);
    void takeLine(std::vector<PanelAction>& actions, std::string& replies);
    void readRawByte(std::uint8_t byte, std::vector<PanelAction>& actions, std::string& replies);
    void finishSequence(char final, std::vector<PanelAction>& actions);

    bool raw_ = false;
    std::string line_;
    bool overlong_ = false;
    Escape escape_ = Escape::none;
    std::string sequence_;
    bool afterCarriageReturn_ = false;
};

// Every reply the reader writes begins so; a line that begins so is an
// echo of one (a terminal that echoes) and is passed over.
inline constexpr std::string_view kReplyPrefix = "panel: ";

}  // namespace board::panel
