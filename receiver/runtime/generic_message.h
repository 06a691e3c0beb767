#pragma once
// Messages to the receiver side's active objects. Every message is one
// signal buffer of the kernel that begins with the same head: the signal
// number, which carries the object index of the addressee in its top 8
// bits (0: no particular object) and the message number in its low 24
// bits; the synchronous flag, set while a sender waits for the message to
// come back; and the message's class, which knows how to dispose of it.
// A message's own fields follow the head.
//
// Message numbers are grouped by component, 0x10000 apart (0xD0000 the
// receiver application, 0xE0000 the receiver object, and so on).

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/ose/ose.h"

namespace receiver {

struct CGenericMessage;

// What a message's class does for it: the destructor, which disposes of
// the message and its buffer.
struct MessageClass {
    void (*destroy)(CGenericMessage* message);
};

// The class of the messages that hold nothing but their own fields: its
// destructor frees the buffer.
extern const MessageClass kPlainMessageClass;

struct CGenericMessage {
    // A new message names no object yet: posting or calling stamps the
    // object index.
    explicit CGenericMessage(ose::SIGSELECT messageNumber, const MessageClass& messageClassOfIt = kPlainMessageClass)
        : signalNumber(messageNumber), synchronous(0), messageClass(&messageClassOfIt) {}

    ose::SIGSELECT signalNumber;
    std::uint8_t synchronous;
    const MessageClass* messageClass;
};

// The bytes of the head: signal number, synchronous flag, class.
inline constexpr std::size_t kGenericMessageHeaderBytes = 9;

inline constexpr ose::SIGSELECT kMessageNumberMask = 0x00FFFFFF;
inline constexpr unsigned kObjectIndexShift = 24;

constexpr std::uint32_t objectIndexOf(ose::SIGSELECT signalNumber) { return signalNumber >> kObjectIndexShift; }
constexpr ose::SIGSELECT messageNumberOf(ose::SIGSELECT signalNumber) { return signalNumber & kMessageNumberMask; }
constexpr ose::SIGSELECT stampedWith(ose::SIGSELECT messageNumber, std::uint32_t objectIndex) {
    return (messageNumber & kMessageNumberMask) | (objectIndex << kObjectIndexShift);
}

inline ose::Signal* signalOf(CGenericMessage* message) { return reinterpret_cast<ose::Signal*>(message); }
inline CGenericMessage* messageOf(ose::Signal* signal) { return reinterpret_cast<CGenericMessage*>(signal); }

// Builds a message of type M (derived from CGenericMessage, with nothing
// to destroy but its buffer) in a new signal buffer of the caller's.
template <typename M, typename... Arguments>
M* NewMessage(Arguments&&... arguments) {
    static_assert(std::is_base_of_v<CGenericMessage, M> && std::is_trivially_destructible_v<M>);
    void* buffer = ose::alloc(sizeof(M), 0);
    return new (buffer) M(std::forward<Arguments>(arguments)...);
}

// The same for a caller that can go on without it: none when no signal
// buffer can be had.
template <typename M, typename... Arguments>
M* TryNewMessage(Arguments&&... arguments) {
    static_assert(std::is_base_of_v<CGenericMessage, M> && std::is_trivially_destructible_v<M>);
    void* buffer = ose::try_alloc(sizeof(M), 0);
    return buffer == nullptr ? nullptr : new (buffer) M(std::forward<Arguments>(arguments)...);
}

// Deletes a message through its class's destructor.
inline void DeleteMessage(CGenericMessage* message) { message->messageClass->destroy(message); }

}  // namespace receiver
