// What a session's status registers make of the changes other parties
// make: the EXTension bit of each setting's group, the states of squelch,
// attenuator, overload and equipment, the operating mode and scan state
// in SWEeping and OPERation, the throttled frequency, level and offset
// notices, and the session's reaction to a reset.

#include "receiver/device/device.h"
#include "remote/listener/remote_listener.h"
#include "remote/session/remote_session.h"
#include "remote/status/status_signals.h"

namespace remote {

namespace {

// Turns the receiver object's change notifications into condition-bit changes in one session's
// status registers. A handler chooses a register with a set and a clear mask, and notify passes
// them to the status part and waits until they are applied. Plain setting changes only raise an
// EXTension bit, states set or clear their bit by value, and frequent values go through throttled
// until RefreshDisplay closes the period. The session also calls several state handlers at its
// start, with a null sender, to load the present state.
constexpr std::uint16_t kSetFirst = 1;
constexpr std::uint16_t kClearFirst = 0;
// Two EXTension bits, 0x0001 and 0x0400; throttled sends them as two separate notices.
constexpr std::uint16_t kFrequencyBits = 0x0401;
constexpr std::uint16_t kMeasuredBits = 0x0004;
constexpr std::uint16_t kSquelchOpenBit = 0x0010;
constexpr std::uint16_t kAttenuatorBit = 0x0020;
constexpr std::uint16_t kSuppressStartBit = 0x0040;
constexpr std::uint16_t kSuppressStopBit = 0x0080;

// The SWEeping mode bits of operating modes 0 to 5: set, clear, order.
struct ModeBits {
    std::uint16_t set;
    std::uint16_t clear;
    std::uint16_t order;
};
// In every row set and clear together make 0x00F8, so a mode change leaves at most one mode bit
// standing. Mode 2, for example, sets 0x0008 and clears 0x00F0; mode 0 clears all five. A new row
// must keep this sum and stay off the run states in 0x0007.
constexpr ModeBits kModeBits[] = {{0, 0x00F8, kSetFirst},      {0x0010, 0x00E8, kClearFirst},
                                  {0x0008, 0x00F0, kClearFirst}, {0x0020, 0x00D8, kClearFirst},
                                  {0x0040, 0x00B8, kClearFirst}, {0x0080, 0x0078, kClearFirst}};

constexpr std::int16_t kModeCw = 0;
constexpr std::int16_t kModeMscan = 1;
constexpr std::int16_t kModeSweep = 2;
constexpr std::int16_t kScanStopped = 0;
constexpr std::int16_t kTestRunning = 1;
constexpr std::int16_t kScanRunning = 2;
constexpr std::int16_t kScanHolding = 3;
constexpr std::uint16_t kCwRunning = 0x0010;
constexpr std::uint16_t kTestBit = 0x0100;
// Holding, running up and running down together. The mask shares no bit with the mode masks, so
// mode and scan state can change independently in the same register.
constexpr std::uint16_t kRunStates = 0x0007;
constexpr std::uint16_t kHolding = 0x0001;
constexpr std::uint16_t kRunningUp = 0x0002;
constexpr std::uint16_t kRunningDown = 0x0004;

}  // namespace

// Synchronous: the status part has applied the change when the call
// returns. Nothing before the session runs.
void CRemoteListener::notify(std::int32_t registerNumber, std::uint16_t set, std::uint16_t clear,
                             std::uint16_t order) {
    // A negative register number means there is nothing to update. Without an owner process no one
    // could answer the call below, so changes that arrive before the session runs are dropped.
    if (registerNumber < 0 || statusPart_.OwnerProcess() == ose::no_process) return;
    auto* update = receiver::NewMessage<StatusUpdateMessage>(
        StatusUpdate{static_cast<std::int8_t>(registerNumber), set, clear, order});
    // Call waits for the status part, so the message is still owned here afterwards and is deleted
    // by the caller.
    statusPart_.Call(update);
    receiver::DeleteMessage(update);
}

// Generates one handler per entry of the notice list, and the header declares them from the same
// list. Return() is an empty expression for void and gives 0 for SetMenuLock, which returns an
// integer. The arguments stay unnamed because only the fact of the change is reported.
#define REMOTE_DEFINE_NOTICE(Bit, Return, Name, Arguments) \
    Return CRemoteListener::Name Arguments {               \
        notifyExtension(Bit);                              \
        return Return();                                   \
    }
REMOTE_EXTENSION_NOTICES(REMOTE_DEFINE_NOTICE)
#undef REMOTE_DEFINE_NOTICE

void CRemoteListener::SetSuppressStart(std::uint32_t, std::int16_t, receiver::CReceiverListener*) {
    notify(statusPart_.traceRegister(), kSuppressStartBit, 0, kSetFirst);
}

void CRemoteListener::SetSuppressStop(std::uint32_t, std::int16_t, receiver::CReceiverListener*) {
    notify(statusPart_.traceRegister(), kSuppressStopBit, 0, kSetFirst);
}

// ---- States that follow the value ----

void CRemoteListener::SetSquelchOpen(std::int16_t open, receiver::CReceiverListener*) {
    // Only the value 1 counts as open; any other value clears the bit.
    open == 1 ? notify(statusPart_.extensionRegister(), kSquelchOpenBit, 0, kSetFirst)
              : notify(statusPart_.extensionRegister(), 0, kSquelchOpenBit, kClearFirst);
}

void CRemoteListener::SetAttenuatorActive(std::int16_t active, receiver::CReceiverListener*) {
    active == 1 ? notify(statusPart_.extensionRegister(), kAttenuatorBit, 0, kSetFirst)
                : notify(statusPart_.extensionRegister(), 0, kAttenuatorBit, kClearFirst);
}

// Shares the QUEStionable register with the three equipment handlers below, so its bit 0x0200 must
// stay apart from their 0x0001, 0x0010 and 0x0020.
void CRemoteListener::SetOverload(std::int16_t overload, receiver::CReceiverListener*) {
    constexpr std::uint16_t kOverloadBit = 0x0200;
    overload == 1 ? notify(kQuestionableRegister, kOverloadBit, 0, kSetFirst)
                  : notify(kQuestionableRegister, 0, kOverloadBit, kSetFirst);
}

void CRemoteListener::SetEquipmentValue(std::int16_t value, receiver::CReceiverListener*) {
    // Any nonzero value raises the bit, negative ones included, unlike the states above that test
    // for 1.
    value != 0 ? notify(kQuestionableRegister, 0x0001, 0, kSetFirst)
               : notify(kQuestionableRegister, 0, 0x0001, kClearFirst);
}

void CRemoteListener::SetEquipmentFlag(std::int16_t value, receiver::CReceiverListener*) {
    value != 0 ? notify(kQuestionableRegister, 0x0010, 0, kSetFirst)
               : notify(kQuestionableRegister, 0, 0x0010, kClearFirst);
}

void CRemoteListener::SetEquipmentMask(std::int16_t value, receiver::CReceiverListener*) {
    value != 0 ? notify(kQuestionableRegister, 0x0020, 0, kSetFirst)
               : notify(kQuestionableRegister, 0, 0x0020, kClearFirst);
}

// ---- Operating mode and scan state ----

void CRemoteListener::SetOperatingMode(std::int16_t mode, receiver::CReceiverListener*) {
    // Modes outside 0 to 5 have no row in the table and leave the register as it was.
    if (mode < 0 || mode >= static_cast<std::int16_t>(std::size(kModeBits))) return;
    const ModeBits& bits = kModeBits[mode];
    notify(statusPart_.sweepingRegister(), bits.set, bits.clear, bits.order);
}

void CRemoteListener::SetScanStatus(std::int16_t status, receiver::CReceiverListener*) {
    const std::int32_t sweeping = statusPart_.sweepingRegister();
    switch (status) {
    case kScanStopped:
        notify(sweeping, 0, kRunStates, kSetFirst);
        notify(kOperationRegister, 0, kCwRunning | kTestBit, kSetFirst);
        return;
    case kTestRunning:
        notify(sweeping, 0, kRunStates, kSetFirst);
        notify(kOperationRegister, kTestBit, kCwRunning, kSetFirst);
        return;
    case kScanRunning: {
        // The status alone does not tell what is running, so the mode is read from the device at
        // this moment. CW shows up in the OPERation register, the scans in SWEeping.
        const std::int16_t mode = device_->GetOperatingMode();
        if (mode == kModeCw) {
            notify(kOperationRegister, kCwRunning, kTestBit, kSetFirst);
            return;
        }
        notify(kOperationRegister, 0, kCwRunning | kTestBit, kSetFirst);
        // Memory and frequency scans each have their own direction, where 1 is up. Modes other
        // than these two have no direction to ask for and are reported as running up.
        const bool up = mode == kModeMscan   ? device_->GetMscanDirection() == 1
                        : mode == kModeSweep ? device_->GetFscanDirection() == 1
                                             : true;
        up ? notify(sweeping, kRunningUp, kHolding | kRunningDown, kClearFirst)
           : notify(sweeping, kRunningDown, kHolding | kRunningUp, kClearFirst);
        return;
    }
    case kScanHolding:
        notify(kOperationRegister, 0, kCwRunning | kTestBit, kSetFirst);
        notify(sweeping, kHolding, kRunningUp | kRunningDown, kClearFirst);
        return;
    default:
        return;
    }
}

void CRemoteListener::SetMscanRun(std::int16_t run, receiver::CReceiverListener*) {
    // The direction bits are touched only while a scan runs; otherwise a change of direction would
    // show a stopped or held scan as running. The EXTension bit is raised in either case.
    if (device_->GetScanStatus() == kScanRunning) {
        run == 1 ? notify(statusPart_.sweepingRegister(), kRunningUp, kHolding | kRunningDown, kClearFirst)
                 : notify(statusPart_.sweepingRegister(), kRunningDown, kHolding | kRunningUp, kClearFirst);
    }
    notifyExtension(0x0200);
}

void CRemoteListener::SetFscanRun(std::int16_t run, receiver::CReceiverListener*) {
    if (device_->GetScanStatus() == kScanRunning) {
        run == 1 ? notify(statusPart_.sweepingRegister(), kRunningUp, kHolding | kRunningDown, kClearFirst)
                 : notify(statusPart_.sweepingRegister(), kRunningDown, kHolding | kRunningUp, kClearFirst);
    }
    notifyExtension(0x0002);
}

// ---- Throttled notices ----

void CRemoteListener::throttled(std::int8_t& state, std::uint16_t bits) {
    // The state is 0 when nothing was sent in this period, 1 after the first notice and 2 once a
    // later change was held back. Three frequency changes in one period thus send the first at
    // once, and the other two share the closing notice.
    if (state != 0) {
        state = 2;
        return;
    }
    state = 1;
    if ((bits & 0x0001) != 0) notifyExtension(0x0001);
    notifyExtension(static_cast<std::uint16_t>(bits & ~0x0001));
}

void CRemoteListener::SetFrequency(std::uint32_t, receiver::CReceiverListener*) {
    throttled(frequencyThrottle_, kFrequencyBits);
}

void CRemoteListener::SetLevel(std::int16_t, receiver::CReceiverListener*) { throttled(levelThrottle_, kMeasuredBits); }

void CRemoteListener::SetFrequencyOffset(std::int32_t, receiver::CReceiverListener*) {
    throttled(offsetThrottle_, kMeasuredBits);
}

// Closes the refresh period: one last notice for what was held back.
void CRemoteListener::RefreshDisplay(std::uint32_t) {
    std::uint16_t bits = 0;
    // Runs for each throttle, since the state must return to 0 even when nothing was held;
    // otherwise the next change would not be sent at once. Held frequency and level changes
    // combine to 0x0401 | 0x0004 = 0x0405, sent as a single notice.
    const auto close = [&bits](std::int8_t& state, std::uint16_t held) {
        if (state == 2) bits = static_cast<std::uint16_t>(bits | held);
        state = 0;
    };
    close(frequencyThrottle_, kFrequencyBits);
    close(levelThrottle_, kMeasuredBits);
    close(offsetThrottle_, kMeasuredBits);
    if (bits != 0) notifyExtension(bits);
}

// ---- Reset ----

// The session's trace feeds, functions and concurrency return to their
// defaults; what is staged is handed over first.
void CRemoteListener::SetReset(std::int16_t, receiver::CReceiverListener*) {
    // The phase is not looked at, so every reset call does the whole work. The mask and the
    // concurrency go back to the values a new session starts with.
    FlushTrace(nullptr);
    feed_ = {kFeedNever, kFeedNever, kFeedNever};
    statusPart_.SetRegisterFormat(kRegisterDecimal);
    functionMask_ = 1;
    concurrent_ = 1;
}

}  // namespace remote
