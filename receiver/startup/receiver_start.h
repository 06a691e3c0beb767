#pragma once
// The receiver side's objects and its two emergency processes: the one
// receiver object, the check of the
// non-volatile memory's power-fail marker, the power-fail interrupt
// process and the out-of-memory process.

#include <cstdint>

#include "platform/board/bus/register_space.h"
#include "platform/ose/ose.h"
#include "receiver/device/device.h"

namespace receiver {

inline constexpr const char* kPowerFailName = "PowerFail";
inline constexpr ose::OSVECTOR kPowerFailVector = 0;
inline constexpr const char* kOutOfMemoryText = "OUT OF MEMORY !";

// The one receiver object.
CDevice& TheDevice();
// The receiver object as a power-on finds it: the one before, with what it
// held, is gone. The start process calls it at every start.
CDevice& RenewDevice();

// 1 when the non-volatile memory's marker word holds 0x12345678 (the last
// power-down was orderly), else 0; the memory must be attached.
std::uint8_t IsNonvolatileMarkerValid();

// Creates and starts the interrupt process "PowerFail" on the power-fail
// interrupt (vector 0). It clears the pending interrupt in the processor's
// registers on `processorBus`, takes the non-volatile memory through its
// power-fail entry (which marks it) and has the receiver application in
// slot 0 of the listener table post itself the power-fail notice.
ose::PROCESS CreatePowerFailProcess(board::RegisterSpace& processorBus);

// Posts a mark to the receiver's event-loop process, which serves it in
// the order of arrival, among the urgent messages (as it serves the
// power-fail notice that the power-fail process posts to the application),
// running `work` there first when one is given; posts nothing while the
// application has no process.
void MarkReceiverLoop(void (*work)() = nullptr);
// True once the loop has served the last mark, or when none was posted.
bool IsReceiverLoopMarkServed();
// The loop's process stops for good on the power-fail notice, before the
// mark that follows it could be served: the notice served counts as the
// mark served.
void NoteReceiverLoopHalted();

// The body of "emergency_process": waits on its fast semaphore, which the
// kernel's error hook signals when a signal pool runs dry, and each time
// switches the front panel to its remote screen with the text
// "OUT OF MEMORY !" through one request record, made on the first wake-up.
void OutOfMemoryProcessBody();

}  // namespace receiver
