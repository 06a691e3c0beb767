// The TCP session's send buffers, its response terminator, its service
// request and serial poll lines, and the EXTension bits its queries clear.

#include "remote/session/lan_session.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>

#include "remote/status/scpi_status.h"
#include "remote/status/status_signals.h"

namespace remote {

namespace {

constexpr std::size_t kLongestLine = 22;
constexpr std::size_t kWriterStack = 2000;
constexpr ose::OSPRIORITY kWriterPriority = 5;
// Send buffers held for a client that does not read: 64 KiB of output and
// more, enough for a whole trace.
constexpr std::uint32_t kBacklogLimit = 64;
// A client that has taken none of its output for this long, while the
// limit is reached, reads nothing.
constexpr ose::OSTIME kStalledClientMs = 10'000;
// The writer has finished a buffer; to the process that waits for room.
constexpr ose::SIGSELECT kBufferWritten = 0x14000F;
constexpr ose::SIGSELECT kBufferWrittenSelection[] = {1, kBufferWritten};
constexpr std::int16_t kQueryDeadlocked = 56;  // -430
// Sent through the writer behind the output handed over before it, and
// back to whoever sent it once that is written.
constexpr ose::SIGSELECT kAllWritten = 0x14000E;
constexpr ose::SIGSELECT kAllWrittenSelection[] = {1, kAllWritten};
constexpr char kServiceRequest[] = "&SRQ";
constexpr char kServiceRequestLine[] = "&SRQ\r\n";

struct ChangedGroup {
    std::uint16_t bit;
    std::initializer_list<std::int16_t> commandIds;
};

// The EXTension bit that the change notifications set for a group of
// settings, with the commands whose query reads that group.
const std::array<ChangedGroup, 7> kChangedGroups{{
    {0x0001, {131, 132, 135, 139, 148, 150, 152, 154, 156, 157, 185, 191, 199, 200, 202, 203, 205, 207, 208, 209, 222,
              223, 232, 233}},
    {0x0002, {136, 137, 159, 160, 161, 162, 163, 166, 167}},
    {0x0004, {158}},
    {0x0080, {119, 120, 121, 125, 126, 193, 194}},
    {0x0100, {16, 17, 24, 175, 204}},
    {0x0200, {168, 169, 170, 171, 172, 173, 174}},
    {0x0400, {140, 141, 142, 143, 144, 145, 146, 147, 178, 182, 228}},
}};
constexpr std::int16_t kMemoryParameters = 110;  // MEMory:CONTents:MPAR: two groups
constexpr std::uint16_t kMemoryParameterBits[] = {0x1000, 0x2000};

std::uint16_t changedBitOf(std::int16_t commandId) {
    for (const ChangedGroup& group : kChangedGroups) {
        if (std::find(group.commandIds.begin(), group.commandIds.end(), commandId) != group.commandIds.end()) {
            return group.bit;
        }
    }
    return 0;
}

void clearExtensionBit(CScpiStatus& status, std::uint16_t bit) {
    auto* update = receiver::NewMessage<StatusUpdateMessage>(
        StatusUpdate{static_cast<std::int8_t>(status.extensionRegister()), 0, bit, 0});
    status.Call(update);
    receiver::DeleteMessage(update);
}

}  // namespace

CLanSession::~CLanSession() { endWriter(); }

void CLanSession::Connect(std::intptr_t socket) {
    socket_ = static_cast<net::Socket>(socket);
    AllocOutputBuffer();
    writer_ = ose::create_process(
        ose::ProcessType::prioritized, "Generic",
        [this] {
            for (;;) {
                ose::Signal* signal = ose::receive(ose::any_signal);
                if (signal == nullptr) return;
                if (signal->sig_no == kAllWritten) {
                    ose::send(&signal, ose::sender(&signal));
                    continue;
                }
                auto* buffer = reinterpret_cast<net::TcpSendBuffer*>(signal);
                const auto length = static_cast<int>(buffer->length);
                if (net::send_tcp_buffer(socket_, buffer) != length) writeFailed_ = true;
                --backlog_;
                ++written_;
                clientStalled_ = false;
                if (const ose::PROCESS waiter = roomWaiter_.exchange(ose::no_process); waiter != ose::no_process) {
                    ose::Signal* written = ose::alloc(sizeof(ose::Signal), kBufferWritten);
                    ose::send(&written, waiter);
                }
            }
        },
        kWriterStack, kWriterPriority);
    ose::start(writer_);
}

// The output part, more urgent than the reader, has handed the writer
// every response asked for before the reader came here.
void CLanSession::AwaitOutputWritten() {
    if (writer_ == ose::no_process || backlog_ == 0) return;
    ose::Signal* mark = ose::alloc(sizeof(ose::Signal), kAllWritten);
    ose::send(&mark, writer_);
    ose::Signal* back = ose::receive(kAllWrittenSelection);
    ose::free_buf(&back);
}

// The output part's own process never waits: the receiver calls its
// status part.
void CLanSession::AwaitRoomForOutput(std::size_t length) {
    const auto needed = static_cast<std::uint32_t>(length / net::kTcpSegmentBytes) + 2;
    if (ose::current_process() == OwnerProcess()) return;
    while (writer_ != ose::no_process && !clientStalled_ && backlog_ + needed > kBacklogLimit) {
        const std::uint32_t writtenBefore = written_;
        roomWaiter_ = ose::current_process();
        ose::Signal* written = ose::receive_w_tmo(kStalledClientMs, kBufferWrittenSelection);
        roomWaiter_ = ose::no_process;
        // A buffer finished as the wait timed out still tells so.
        if (written == nullptr) written = ose::receive_w_tmo(0, kBufferWrittenSelection);
        if (written != nullptr) {
            ose::free_buf(&written);
        } else if (written_ == writtenBefore) {
            clientStalled_ = true;
        }
    }
}

void CLanSession::endWriter() {
    if (writer_ == ose::no_process) return;
    ose::kill_proc(writer_);
    writer_ = ose::no_process;
}

void CLanSession::handOver(net::TcpSendBuffer* buffer) {
    if (writer_ == ose::no_process) {
        net::send_tcp_buffer(socket_, buffer);
        return;
    }
    auto* signal = reinterpret_cast<ose::Signal*>(buffer);
    if (backlog_ >= kBacklogLimit) {
        ose::free_buf(&signal);
        if (!overflowReported_ && StatusPart() != nullptr) StatusPart()->PushError(kQueryDeadlocked, nullptr);
        overflowReported_ = true;
        return;
    }
    overflowReported_ = false;
    ++backlog_;
    ose::send(&signal, writer_);
}

void CLanSession::PrepareCommand(std::int16_t commandId, std::uint8_t isQuery) {
    CScpiStatus* status = StatusPart();
    if (isQuery == 0 || status == nullptr) {
        return;
    }
    if (commandId == kMemoryParameters) {
        for (const std::uint16_t bit : kMemoryParameterBits) {
            clearExtensionBit(*status, bit);
        }
        return;
    }
    if (const std::uint16_t bit = changedBitOf(commandId); bit != 0) {
        clearExtensionBit(*status, bit);
    }
}

// ---- Send buffers ----

void CLanSession::AllocOutputBuffer() { sendBuffer_ = net::alloc_tcp_buffer(); }

void CLanSession::Flush() {
    if (sendBuffer_ == nullptr || sendBuffer_->length == 0) {
        return;
    }
    net::TcpSendBuffer* full = sendBuffer_;
    ose::restore(reinterpret_cast<ose::Signal*>(full));
    AllocOutputBuffer();
    handOver(full);
}

void CLanSession::ResetOutputBuffer() { sendBuffer_->length = 0; }

void CLanSession::PutByte(char c) {
    if (sendBuffer_->length == net::kTcpSegmentBytes) {
        Flush();
    }
    sendBuffer_->data[sendBuffer_->length++] = static_cast<std::uint8_t>(c);
}

void CLanSession::PutBytes(const char* data, std::uint32_t count) {
    while (count > 0) {
        if (sendBuffer_->length == net::kTcpSegmentBytes) {
            Flush();
        }
        const std::uint32_t piece = std::min(count, net::kTcpSegmentBytes - sendBuffer_->length);
        std::memcpy(sendBuffer_->data + sendBuffer_->length, data, piece);
        sendBuffer_->length += piece;
        data += piece;
        count -= piece;
    }
}

void CLanSession::PutFromRing(receiver::CRingBuffer& ring, std::uint32_t count) {
    while (count > 0) {
        if (sendBuffer_->length == net::kTcpSegmentBytes) {
            Flush();
        }
        const std::uint32_t piece = std::min(count, net::kTcpSegmentBytes - sendBuffer_->length);
        const std::uint32_t taken = ring.Read(sendBuffer_->data + sendBuffer_->length, piece);
        sendBuffer_->length += taken;
        if (taken < piece) {
            return;
        }
        count -= piece;
    }
}

// The line goes to the writer behind the output handed over before it.
int CLanSession::SendLine(const char* text, std::uint32_t count) {
    count = std::min<std::uint32_t>(count, kLongestLine);
    net::TcpSendBuffer* line = net::alloc_tcp_buffer();
    std::memcpy(line->data, text, count);
    line->data[count] = '\r';
    line->data[count + 1] = '\n';
    line->length = count + 2;
    handOver(line);
    return static_cast<int>(count);
}

// ---- The response message ----

void CLanSession::AppendResponse(const char* text, std::uint32_t length, bool separate, receiver::CRingBuffer* ring) {
    if (outputLength_ > 0 && separate) {
        PutByte(';');
        ++outputLength_;
    }
    if (ring != nullptr) {
        PutFromRing(*ring, length);
    } else {
        PutBytes(text, length);
    }
    if (outputLength_ == 0) {
        SetMessageAvailable(true);
    }
    outputLength_ += length;
}

void CLanSession::EndMessage() {
    PutByte('\r');
    PutByte('\n');
    if (srqPending_) {
        PutBytes(kServiceRequestLine, sizeof kServiceRequestLine - 1);
        srqPending_ = false;
    }
    Flush();
    outputLength_ = 0;
    SetMessageAvailable(false);
}

void CLanSession::ClearResponse() {
    ResetOutputBuffer();
    outputLength_ = 0;
    SetMessageAvailable(false);
}

void CLanSession::OnClose() {
    if (sendBuffer_ != nullptr) {
        ose::restore(reinterpret_cast<ose::Signal*>(sendBuffer_));
    }
    endWriter();
}

// ---- Service request and serial poll ----

void CLanSession::SetStatusByte(std::uint16_t statusByte) {
    const bool risingRequest = (statusByte & kRequestService) != 0 && (statusByte_ & kRequestService) == 0;
    if (risingRequest) {
        if (IsResponseOpen()) {
            srqPending_ = true;
        } else {
            SendLine(kServiceRequest, sizeof kServiceRequest - 1);
        }
    }
    statusByte_ = statusByte;
}

void CLanSession::UpdateStatusByte(std::uint16_t statusByte) {
    statusByte_ = static_cast<std::uint16_t>((statusByte & ~kRequestService) | (statusByte_ & kRequestService));
}

void CLanSession::SendStatusByte() {
    const char text[] = {'&', static_cast<char>('0' + statusByte_ / 100 % 10),
                         static_cast<char>('0' + statusByte_ / 10 % 10), static_cast<char>('0' + statusByte_ % 10)};
    SendLine(text, sizeof text);
    statusByte_ = static_cast<std::uint16_t>(statusByte_ & ~kRequestService);
}

}  // namespace remote
