#pragma once
// The byte format of the serial link between the processor board and the
// front-panel controller, as both ends speak it.
//
// Host to controller: a code byte, a length byte and that many payload bytes;
// a run of 0xFF bytes asks the controller to synchronise. Controller to host:
// acknowledgement or refusal of a frame (for a request followed by a length
// byte, the answer bytes and an end mark), and at any other time input bytes:
// keys, key releases, knob steps, flow control and controller events.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace board::frontpanel_link {

inline constexpr std::uint8_t kClearToSend = 0xF5;
inline constexpr std::uint8_t kStopSending = 0xF6;
inline constexpr std::uint8_t kAcknowledge = 0xFD;  // also the end mark of an answer
inline constexpr std::uint8_t kRefuse = 0xFE;
inline constexpr std::uint8_t kSync = 0xFF;

inline constexpr std::uint8_t kFirstKeyRelease = 0x40;
inline constexpr std::uint8_t kFirstKnob1Step = 0x80;
inline constexpr std::uint8_t kFirstKnob2Step = 0xC0;
inline constexpr std::uint8_t kFirstEvent = 0xE0;
inline constexpr std::uint8_t kLastEvent = 0xFC;
inline constexpr std::uint8_t kKeyCount = 64;
inline constexpr int kKnob1LargestStep = 0x1F;
inline constexpr std::uint8_t kKnob1Negative = 0x20;
inline constexpr int kKnob2LargestStep = 0x0F;
inline constexpr std::uint8_t kKnob2Negative = 0x10;

// The most payload or answer bytes a frame's length byte can announce.
inline constexpr std::size_t kLongestFrame = 255;

// A message whose code has bit 7 set is a command, completed by the
// acknowledgement; the others are requests, which are answered.
constexpr bool isCommand(std::uint16_t code) { return (code & 0x80) != 0; }

// The code byte on the line: the code's low byte, except that message 257
// goes out as 0x10.
constexpr std::uint8_t codeByte(std::uint16_t code) {
    return code == 257 ? std::uint8_t{0x10} : static_cast<std::uint8_t>(code & 0xFF);
}

struct MessageLengths {
    std::uint16_t send;    // payload bytes
    std::uint16_t answer;  // answer bytes the controller sends back
};

// The lengths of message `code` with that payload: a fixed count, or a count
// plus one of the payload bytes. None for a code outside the table or a
// payload too short to hold the byte that gives a length.
std::optional<MessageLengths> messageLengths(std::uint16_t code, std::span<const std::uint8_t> payload);

}  // namespace board::frontpanel_link
