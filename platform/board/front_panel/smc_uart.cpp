/*
 * Models a serial channel driver that its client reaches through BIOS requests, which serve routes
 * to open, start, setConfiguration and write. A unit must be opened and then started before it
 * takes a write. Arriving bytes gather in received_ and a finished transmission sets
 * transmissionDone_; both raise an interrupt, and interruptHandler then passes the results to the
 * client's callbacks. Read buffers come from the client's allocate callback and go back to it when
 * full, and a write buffer goes back through transmitDone.
 */
#include "platform/board/front_panel/smc_uart.h"

#include <span>

#include "platform/ose/ose_host.h"

namespace board {
namespace {

using ose::BiosWord;
namespace Result = ose::bios::DriverResult;
namespace Tag = ose::bios::UartTag;

constexpr BiosWord kLongestTransfer = 65535;

template <typename T>
T* pointerOf(BiosWord word) {
    return reinterpret_cast<T*>(word);
}

// Up to 9600 any speed will do, above it only the four listed. Zero must stay out, because
// byteTimeUs divides by the speed.
bool isSpeed(BiosWord speed) {
    return (speed > 0 && speed <= 9600) || speed == 19200 || speed == 38400 || speed == 57600 ||
           speed == 115200;
}

bool isTransferLength(BiosWord length) { return length >= 1 && length <= kLongestTransfer; }

}  // namespace

SmcUart::SmcUart()
    : transmitter_(k9600Baud8N1), configuration_{k9600Baud8N1, kLongestTransfer, kLongestTransfer} {}

// The installed handler captures this object, so it has to be removed before the object goes.
SmcUart::~SmcUart() { ose::host::bios_uninstall(kRegistrationName); }

void SmcUart::install() {
    ose::biosInstall(
        kRegistrationName,
        [this](BiosWord request, const ose::BiosArguments& words) { return serve(request, words); },
        kRegistrationArgument);
}

BiosWord SmcUart::serve(BiosWord request, const ose::BiosArguments& words) {
    namespace Request = ose::bios::Request;
    switch (request) {
        case Request::identify:
            return ose::bios::kDriverIdentity;
        case Request::open:
            return open(words);
        case Request::start:
            return start(words[0]);
        case Request::setConfiguration:
            return setConfiguration(words[0], pointerOf<const ose::bios::AttributeEntry>(words[1]));
        case Request::write:
            return write(words[0], pointerOf<std::uint8_t>(words[1]), pointerOf<const std::uint32_t>(words[2]));
        default:
            break;
    }
    // Depends on the numeric order of the request codes: one from identify to abortRead without a
    // case above is known but not offered, and one outside that range is unknown.
    const bool servedByChannelDrivers = request >= Request::identify && request <= Request::abortRead;
    return servedByChannelDrivers ? Result::notOffered : ose::bios_unknown_request;
}

// Open (unit, mode, context, callbacks, descriptor). Only continuous
// reception with interrupts is modelled: that is how the firmware opens it.
BiosWord SmcUart::open(const ose::BiosArguments& words) {
    if (words[0] != kUnit) return Result::unitOutOfRange;
    if (words[1] != ose::bios::kContinuousMode) return Result::modeNotOffered;
    if (open_) return Result::unitOpen;
    auto* descriptor = pointerOf<ose::bios::InterruptProcessDescriptor>(words[4]);
    // The last check before the state changes, so a refused open leaves the configuration and
    // callbacks of before.
    if (descriptor == nullptr) return Result::notOffered;
    // Each successful open goes back to 9600 8N1 and the longest transfers, so a configuration set
    // before it does not last.
    configuration_ = {k9600Baud8N1, kLongestTransfer, kLongestTransfer};
    transmitter_.setSettings(configuration_.line);
    context_ = words[2];
    // The callbacks are copied, so the client's table need not outlive the call.
    callbacks_ = *pointerOf<const ose::bios::DriverCallbacks>(words[3]);
    descriptor->count = 1;
    descriptor->processes[0] = {[this] { interruptHandler(); }, kInterruptPriority, kInterruptStack,
                                kInterruptVector};
    open_ = true;
    started_ = false;
    return Result::done;
}

BiosWord SmcUart::start(BiosWord unit) {
    if (unit != kUnit) return Result::unitOutOfRange;
    if (!open_) return Result::unitNotOpen;
    if (started_) return Result::unitStarted;
    started_ = true;
    // The process to interrupt is looked up by name here, so it should exist under
    // kRegistrationName before the start. While none is known, raiseInterrupt does nothing.
    ose::hunt(kRegistrationName, 0, &interruptProcess_, nullptr);
    armRead();
    // Even with noBuffer the unit is started: writes are accepted and another start is refused.
    return readBuffer_ == nullptr ? Result::noBuffer : Result::done;
}

// Accepted in every state; the whole list or nothing takes effect.
BiosWord SmcUart::setConfiguration(BiosWord unit, const ose::bios::AttributeEntry* list) {
    if (unit != kUnit) return Result::unitOutOfRange;
    // Changes go to a copy that replaces the configuration only after the last entry. Speed 19200
    // followed by 9 data bits returns valueOutOfRange and leaves the old speed in force.
    Configuration next = configuration_;
    for (const ose::bios::AttributeEntry* entry = list; entry->tag != ose::bios::kEndOfList; ++entry) {
        const BiosWord value = entry->value;
        bool valid = true;
        switch (entry->tag) {
            case Tag::speed:
                valid = isSpeed(value);
                // The narrowing may cut a bad value short, but validity was judged on the full
                // one, and a copy with a bad value is dropped.
                next.line.baud = static_cast<std::uint32_t>(value);
                break;
            case Tag::maximumWriteLength:
                valid = isTransferLength(value);
                next.maximumWriteLength = value;
                break;
            case Tag::maximumReadLength:
                valid = isTransferLength(value);
                next.maximumReadLength = value;
                break;
            case Tag::dataBits:
                valid = value == 7 || value == 8;
                next.line.dataBits = static_cast<std::uint8_t>(value);
                break;
            case Tag::stopBits:
                valid = value == 1 || value == 2;
                next.line.stopBits = static_cast<std::uint8_t>(value);
                break;
            case Tag::parity:
                valid = value == 'N' || value == 'O' || value == 'E';
                next.line.parity = static_cast<char>(value);
                break;
            default:
                return Result::unrecognisedTag;
        }
        if (!valid) return Result::valueOutOfRange;
    }
    configuration_ = next;
    transmitter_.setSettings(configuration_.line);
    return Result::done;
}

// One transmit buffer: a second write before the first is reported done is
// refused as busy.
BiosWord SmcUart::write(BiosWord unit, std::uint8_t* buffer, const std::uint32_t* length) {
    if (unit != kUnit) return Result::unitOutOfRange;
    if (!open_) return Result::unitNotOpen;
    if (!started_) return Result::unitNotStarted;
    // A zero length has to be refused: the transmitter would never report an empty send as done,
    // and sending_ would keep the unit busy for good.
    if (*length == 0 || *length > configuration_.maximumWriteLength) return Result::badLength;
    if (sending_ != nullptr) {
        // The count is handed to the client with the next transmitDone and then starts again from
        // zero.
        ++refusedWrites_;
        return Result::busy;
    }
    sending_ = buffer;
    sendingLength_ = *length;
    // Runs once the last byte has left the line. It only sets the flag; the client hears of it
    // from the interrupt handler.
    transmitter_.send(std::span<const std::uint8_t>(buffer, *length), [this] {
        transmissionDone_ = true;
        raiseInterrupt();
    });
    return Result::done;
}

void SmcUart::receiveByte(std::uint8_t byte, const LineSettings& sender) {
    // A byte sent with other framing is dropped without a report to the client, as is one that
    // comes before the start.
    if (!started_ || !(sender == configuration_.line)) return;
    // When the buffer is full the newest byte is lost and those already waiting are kept.
    if (received_.size() == kReceiveBufferBytes) return;
    received_.push_back(byte);
    raiseInterrupt();
}

void SmcUart::raiseInterrupt() {
    if (interruptProcess_ != ose::no_process) ose::host::raise_interrupt(interruptProcess_);
}

// Looks at both kinds of work whichever raised the interrupt, and empties received_ completely, so
// one run can serve several arrivals.
void SmcUart::interruptHandler() {
    deliverReceivedBytes();
    if (transmissionDone_) reportTransmission();
}

// Continuous reception: every filled read buffer goes to the client and is
// replaced by a fresh one; bytes that find no buffer are lost.
void SmcUart::deliverReceivedBytes() {
    while (!received_.empty()) {
        const std::uint8_t byte = received_.front();
        received_.pop_front();
        if (readBuffer_ == nullptr) continue;
        readBuffer_[readFill_++] = byte;
        // A buffer goes out only when full. With a maximum read length of 3, seven bytes fill two
        // buffers and leave one byte waiting in a third.
        if (readFill_ < configuration_.maximumReadLength) continue;
        std::uint8_t* const full = readBuffer_;
        // The client owns the full buffer from the callback on, so the driver lets go of it first.
        readBuffer_ = nullptr;
        callbacks_.receiveDone(context_, full, readFill_, 0);
        armRead();
        if (readBuffer_ == nullptr) callbacks_.event(context_, ose::bios::kNoReceiveBuffer);
    }
}

// The client may return null; start and deliverReceivedBytes test readBuffer_ for that afterwards.
void SmcUart::armRead() {
    readFill_ = 0;
    readBuffer_ = callbacks_.allocate(context_, configuration_.maximumReadLength);
}

void SmcUart::reportTransmission() {
    // All transmit state is reset before the callback, so the client can write again from within
    // transmitDone without being refused as busy.
    transmissionDone_ = false;
    std::uint8_t* const buffer = sending_;
    sending_ = nullptr;
    const BiosWord refused = refusedWrites_;
    refusedWrites_ = 0;
    callbacks_.transmitDone(context_, buffer, sendingLength_, refused);
}

}  // namespace board
