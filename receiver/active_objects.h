#pragma once
// Messages to the receiver's objects and their routing in the event-loop
// process. The first word of every message is its signal number: the
// object index of the addressee in the top 8 bits (0: no particular
// object, the first object of the process takes it) and the message number
// in the low 24 bits.
//
// Of the objects only the receiver application exists so far, and it is
// the first object of the event-loop process: it takes the messages of
// index 0. A message for any other index finds no object and is freed.

#include <cstdint>

#include "platform/ose/ose.h"

namespace receiver {

// The head of a message to an object.
struct GenericMessage {
    ose::SIGSELECT signalNumber;
    std::uint8_t synchronous;  // 1 while a sender waits for the message to come back
};

constexpr std::uint8_t objectIndexOf(ose::SIGSELECT signalNumber) {
    return static_cast<std::uint8_t>(signalNumber >> 24);
}
constexpr ose::SIGSELECT messageNumberOf(ose::SIGSELECT signalNumber) { return signalNumber & 0xFFFFFFu; }

// Hands one received message to its object, which takes it.
void DispatchSignal(ose::Signal** signal);

}  // namespace receiver
