#pragma once
// The routines a link's creator hands the link: the open hook, the receive
// and transmit taps and the return hook of foreign buffers. They come as
// 32-bit values of the add request's attributes (0x8620 to 0x8623), where
// the board put their code addresses; a host routine's address does not fit
// such a word, so the creator enters each routine in this table and gives
// the attribute the handle the table answers. 0 is "none".
//
// Handles stay valid for the program's life, and entering the same routine
// again answers the same handle, so the table holds each routine once.

#include <cstdint>

namespace links::ppp {

// Asked before a layer (protocol 0xC021 or 0x8021) is opened; non-zero
// postpones the open.
using PppOpenHook = std::int32_t (*)(std::int32_t linkId, std::uint16_t protocol);
// Shown every received frame (receive tap) or every frame to send
// (transmit tap), from its address field on, with the room in front of it;
// non-zero consumes the frame. The frame's bytes are the link's: a tap that
// keeps them copies them.
using PppFrameTap = std::int32_t (*)(std::int32_t linkId, std::uint8_t* frame, std::uint32_t length,
                                     std::uint32_t headroom);
// Gives a buffer sent with PppSendForeignBuffer back to its owner, with the
// owner value it was sent with.
using PppBufferReturn = void (*)(std::int32_t linkId, std::uint8_t* data, std::uint32_t owner);

inline constexpr std::uint32_t kNoHook = 0;

std::uint32_t PppHookHandle(PppOpenHook hook);
std::uint32_t PppHookHandle(PppFrameTap tap);
std::uint32_t PppHookHandle(PppBufferReturn hook);

// The routine a handle names, nullptr for kNoHook. False when the handle
// names no routine of that kind.
bool PppHookOf(std::uint32_t handle, PppOpenHook& hook);
bool PppHookOf(std::uint32_t handle, PppFrameTap& tap);
bool PppHookOf(std::uint32_t handle, PppBufferReturn& hook);

}  // namespace links::ppp
