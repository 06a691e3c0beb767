/*
 * Puts the output text of a serial session into transmit blocks, posts them to the port, and feeds
 * the port's input to the parser. Connect takes the first block, the Put methods fill the current
 * one, and Flush trades a block with text in it for a new one. SendLine goes round the current
 * block and posts blocks of its own, so EndMessage has to flush first or the terminator would
 * overtake the text. The reader's loop passes each piece it reads straight to the parser.
 */
#include "remote/session/serial_session.h"

#include <algorithm>
#include <cstring>

#include "remote/language/scpi_parser.h"
#include "remote/listener/default_listener.h"
#include "remote/status/scpi_status.h"

namespace remote {
namespace {

// The numbers PushError takes, not the SCPI codes a client reads.
constexpr std::int16_t kParityError = 50;
constexpr std::int16_t kFramingError = 51;
constexpr std::int16_t kInputOverrun = 52;
constexpr char kServiceRequest[] = "&SRQ";
constexpr std::uint8_t kLineEnd[] = {'\r', '\n'};

// Both the event flag and the given bit must be set: a word with the parity bit but no event flag
// reports nothing.
bool lineReports(std::uint32_t bits, std::uint32_t event) {
    const std::uint32_t wanted = links::LineStatus::event | event;
    return (bits & wanted) == wanted;
}

}  // namespace

void CSerialSession::Connect(std::intptr_t port) {
    port_ = reinterpret_cast<links::CSerialPort*>(port);
    port_->session = this;
    AllocOutputBuffer();
}

// ---- Transmit blocks ----

void CSerialSession::AllocOutputBuffer() { transmitBlock_ = links::TakeSemaphoreSafe(port_->transmitSemaphore, 1); }

bool CSerialSession::BlockFull() const { return transmitBlock_->length == transmitBlock_->capacity; }

void CSerialSession::Flush() {
    if (transmitBlock_ == nullptr || transmitBlock_->length == 0) return;
    links::SerialTransmitBlock* full = transmitBlock_;
    // restore makes the running process the owner of the block before it is posted; the first
    // block was taken by whichever process called Connect.
    ose::restore(receiver::signalOf(full));
    links::PostSignal(port_, full);
    // Taken only after the full block is posted: the other way round would need a second credit
    // while the first is still held.
    AllocOutputBuffer();
}

void CSerialSession::ResetOutputBuffer() {
    // Drops only what is still in the current block; text flushed earlier is already with the
    // port.
    transmitBlock_->length = 0;
    transmitBlock_->escaped = 0;
}

void CSerialSession::PutByte(char c) {
    if (BlockFull()) Flush();
    transmitBlock_->data[transmitBlock_->length++] = static_cast<std::uint8_t>(c);
}

void CSerialSession::PutBytes(const char* data, std::uint32_t count) {
    // With 10 bytes free, 25 bytes go in as 10, a flush, then 15 if the new block has that much
    // room. A block filled exactly stays here until more text comes or the message ends.
    while (count > 0) {
        if (BlockFull()) Flush();
        const std::uint32_t piece = std::min(count, transmitBlock_->capacity - transmitBlock_->length);
        std::memcpy(transmitBlock_->data + transmitBlock_->length, data, piece);
        transmitBlock_->length += piece;
        data += piece;
        count -= piece;
    }
}

void CSerialSession::PutFromRing(receiver::CRingBuffer& ring, std::uint32_t count) {
    while (count > 0) {
        if (BlockFull()) Flush();
        const std::uint32_t piece = std::min(count, transmitBlock_->capacity - transmitBlock_->length);
        const std::uint32_t taken = ring.Read(transmitBlock_->data + transmitBlock_->length, piece);
        transmitBlock_->length += taken;
        // A short read means the ring ran out before count was reached.
        if (taken < piece) return;
        count -= piece;
    }
}

int CSerialSession::SendLine(const char* text, std::uint32_t count) {
    // Longer text is cut, and the cut length is what the caller gets back.
    count = std::min(count, links::kTransmitCapacity);
    if (count > 0) {
        links::SerialTransmitBlock* block = links::TakeSemaphoreSafe(port_->transmitSemaphore, 1);
        std::memcpy(block->data, text, count);
        block->length = count;
        if (links::PostSignal(port_, block) != 0) return -1;
    }
    links::SerialTransmitBlock* end = links::TakeSemaphoreSafe(port_->transmitSemaphore, 1);
    std::memcpy(end->data, kLineEnd, sizeof kLineEnd);
    end->length = sizeof kLineEnd;
    end->escaped = 1;
    if (links::PostSignal(port_, end) != 0) return -2;
    return static_cast<int>(count);
}

void CSerialSession::EndMessage() {
    Flush();
    SendLine("", 0);
    if (srqPending_) {
        // sizeof counts the closing NUL, so 5 - 1 = 4 characters are sent.
        SendLine(kServiceRequest, sizeof kServiceRequest - 1);
        srqPending_ = false;
    }
    // Zero again, so the first unit of the next response gets no ';' in front.
    outputLength_ = 0;
    SetMessageAvailable(false);
}

void CSerialSession::OnClose() {
    if (transmitBlock_ == nullptr) return;
    ose::restore(receiver::signalOf(transmitBlock_));
    receiver::DeleteMessage(transmitBlock_);
    transmitBlock_ = nullptr;
}

// ---- Line status ----

std::int32_t CSerialSession::HandleSignal(receiver::CGenericMessage* message) {
    if (receiver::messageNumberOf(message->signalNumber) != links::SIG_SERIAL_LINE_STATUS) {
        return CLanSession::HandleSignal(message);
    }
    const std::uint32_t bits = static_cast<links::SerialLineStatusMessage*>(message)->bits;
    if (lineReports(bits, links::LineStatus::lineBreak)) {
        port_->OnLineEvent();
        port_->RequestDrain();
    }
    // The three tests are independent: one message can push several errors.
    if (CScpiStatus* status = StatusPart(); status != nullptr) {
        if (lineReports(bits, links::LineStatus::parity)) status->PushError(kParityError, nullptr);
        if (lineReports(bits, links::LineStatus::framing)) status->PushError(kFramingError, nullptr);
        if (lineReports(bits, links::LineStatus::overrun)) status->PushError(kInputOverrun, nullptr);
    }
    // Goes directly to CGeneric, past the handling in CLanSession.
    return receiver::CGeneric::HandleSignal(message);
}

// ---- The receive part ----

void CSerialSessionReader::Connect(std::intptr_t port) { port_ = reinterpret_cast<links::CSerialPort*>(port); }

void CSerialSessionReader::Run() {
    port_->reader = this;
    listener_->NewRequest();
    for (;;) {
        std::int32_t received = port_->Read(receiveBuffer_, kReceiveBytes);
        // Zero and negative results both end the session.
        while (received > 0) {
            parser_->ExecuteMessage(reinterpret_cast<char*>(receiveBuffer_), static_cast<std::uint16_t>(received));
            received = port_->Read(receiveBuffer_, kReceiveBytes);
        }
        listener_->ReleaseSession();
        ose::stop(ose::current_process());
    }
}

}  // namespace remote
