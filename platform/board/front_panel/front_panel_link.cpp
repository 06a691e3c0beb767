/*
 * Works out how many payload bytes a message must carry and how many answer bytes it calls for.
 * messageLengths finds the table row whose code range holds the message and has length evaluate
 * both sides of it against the payload.
 */
#include "platform/board/front_panel/front_panel_link.h"

namespace board::frontpanel_link {
namespace {

// Negative because 0 is a valid payload index, used by message 146.
constexpr int kNoByte = -1;

// A length is `base`, plus payload byte `byte` when that is not kNoByte.
struct MessageShape {
    std::uint16_t first;
    std::uint16_t last;
    std::uint16_t sendBase;
    int sendByte;
    std::uint16_t answerBase;
    int answerByte;
};

// In the row of message 145 the payload is 2 bytes plus the value of payload byte 1: if that byte
// is 6, the payload must be 8 bytes long, itself included, and no answer bytes follow.
constexpr std::array<MessageShape, 26> kMessageShapes{{
    {0, 0, 0, kNoByte, 29, kNoByte},
    {1, 1, 4, kNoByte, 0, 3},
    {2, 2, 1, kNoByte, 2, kNoByte},
    {16, 16, 3, kNoByte, 0, 2},
    {17, 18, 2, kNoByte, 0, 1},
    {32, 32, 0, kNoByte, 9, kNoByte},
    {33, 33, 1, kNoByte, 46, kNoByte},
    {34, 34, 0, kNoByte, 3, kNoByte},
    {35, 35, 2, kNoByte, 1, kNoByte},
    {36, 38, 0, kNoByte, 1, kNoByte},
    {128, 128, 8, kNoByte, 0, kNoByte},
    {129, 129, 4, 3, 0, kNoByte},
    {130, 130, 2, kNoByte, 0, kNoByte},
    {132, 136, 1, kNoByte, 0, kNoByte},
    {144, 144, 3, 2, 0, kNoByte},
    {145, 145, 2, 1, 0, kNoByte},
    {146, 146, 1, 0, 0, kNoByte},
    {147, 147, 2, kNoByte, 0, kNoByte},
    {148, 148, 0, kNoByte, 0, kNoByte},
    {149, 149, 3, kNoByte, 0, kNoByte},
    {160, 161, 1, kNoByte, 0, kNoByte},
    {162, 164, 0, kNoByte, 0, kNoByte},
    {165, 168, 1, kNoByte, 0, kNoByte},
    {176, 177, 1, kNoByte, 0, kNoByte},
    {255, 255, 0, kNoByte, 0, kNoByte},
    {257, 257, 3, kNoByte, 0, 2},
}};

std::optional<std::uint16_t> length(std::uint16_t base, int byte, std::span<const std::uint8_t> payload) {
    if (byte == kNoByte) return base;
    // The index is checked before the payload is read, so a short or empty payload gives no length
    // instead of an access past its end.
    if (static_cast<std::size_t>(byte) >= payload.size()) return std::nullopt;
    return static_cast<std::uint16_t>(base + payload[static_cast<std::size_t>(byte)]);
}

}  // namespace

std::optional<MessageLengths> messageLengths(std::uint16_t code, std::span<const std::uint8_t> payload) {
    for (const MessageShape& shape : kMessageShapes) {
        if (code < shape.first || code > shape.last) continue;
        const auto send = length(shape.sendBase, shape.sendByte, payload);
        const auto answer = length(shape.answerBase, shape.answerByte, payload);
        // One missing length voids both: message 1 has a fixed payload of 4, but with 3 bytes
        // given its answer length, held in byte 3, is unknown.
        if (!send || !answer) return std::nullopt;
        return MessageLengths{*send, *answer};
    }
    return std::nullopt;
}

}  // namespace board::frontpanel_link
