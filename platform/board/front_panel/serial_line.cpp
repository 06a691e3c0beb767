/*
 * Paces bytes over a simulated serial line with one host timer. send queues bytes, startNext moves
 * the first to onLine_ and arms the timer one byte time ahead, and finishByte delivers it and
 * starts the next. A nonzero timer_ is also the busy flag, so at most one byte is on the line.
 */
#include "platform/board/front_panel/serial_line.h"

#include "platform/ose/ose_host.h"

namespace board {

bool operator==(const LineSettings& a, const LineSettings& b) {
    return a.baud == b.baud && a.dataBits == b.dataBits && a.parity == b.parity && a.stopBits == b.stopBits;
}

std::uint64_t byteTimeUs(const LineSettings& settings) {
    const std::uint64_t bits = 1u + settings.dataBits + (settings.parity == 'N' ? 0u : 1u) + settings.stopBits;
    // Adding half the speed rounds to the nearest microsecond: 10 bits at 9600 baud take 1042. The
    // speed must not be zero.
    return (bits * 1'000'000 + settings.baud / 2) / settings.baud;
}

SerialTransmitter::~SerialTransmitter() {
    if (timer_ != 0) ose::host::cancel_timer(timer_);
}

void SerialTransmitter::send(std::span<const std::uint8_t> bytes, Sent sent) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Only the last byte carries the callback, so with no bytes `sent` never runs.
        waiting_.push_back({bytes[i], i + 1 == bytes.size() ? std::move(sent) : Sent{}});
    }
    if (!busy()) startNext();
}

void SerialTransmitter::dropWaiting() { waiting_.clear(); }

void SerialTransmitter::forget() {
    waiting_.clear();
    onLine_ = {};
    timer_ = 0;
}

void SerialTransmitter::startNext() {
    if (waiting_.empty()) return;
    onLine_ = std::move(waiting_.front());
    waiting_.pop_front();
    if (farEnd_ != nullptr) farEnd_->characterStarted();
    // Only the front panel's link runs on this line: see HostWake.
    timer_ = ose::host::add_timer(
        ose::host::now_us() + byteTimeUs(settings_), [this] { finishByte(); }, ose::host::HostWake::with_tick);
}

void SerialTransmitter::finishByte() {
    // Cleared before the calls below, so that a send made from either of them finds the line free
    // and starts it; the busy test at the end then avoids starting a second byte.
    timer_ = 0;
    Waiting done = std::move(onLine_);
    if (farEnd_ != nullptr) farEnd_->receiveByte(done.byte, settings_);
    if (done.sent) done.sent();
    if (!busy()) startNext();
}

}  // namespace board
