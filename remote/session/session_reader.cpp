#include "remote/session/session_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/ose/ose_host.h"
#include "remote/language/scpi_parser.h"
#include "remote/listener/default_listener.h"

namespace remote {

namespace {

struct ReaderStartMessage : receiver::CGenericMessage {
    explicit ReaderStartMessage(CSessionReader* startedReader)
        : receiver::CGenericMessage(SIG_READER_START), reader(startedReader) {}
    CSessionReader* reader;
};

}  // namespace

void CSessionReaderBase::SetParts(CRemoteSession* session, CScpiParser* parser, CDefaultListener* listener) {
    session_ = session;
    parser_ = parser;
    listener_ = listener;
}

links::CSerialPort* CSessionReaderBase::GetSerialChannel() const { return nullptr; }

std::int32_t CSessionReader::HandleSignal(receiver::CGenericMessage* message) {
    if (receiver::messageNumberOf(message->signalNumber) != SIG_READER_START) {
        return 0;
    }
    Dispose(message);
    Run();
    return 1;  // Run does not return; a virtual call does not tell the compiler so
}

void CSessionReader::OnAttach(ose::PROCESS) { Post(receiver::NewMessage<ReaderStartMessage>(this)); }

void CSessionReader::Connect(std::intptr_t socket) { socket_ = static_cast<net::Socket>(socket); }

void CSessionReader::Run() {
    listener_->NewRequest();
    for (;;) {
        serveClient();
        listener_->ReleaseSession();
        ose::stop(ose::current_process());
    }
}

// The client's end is looked for after each block, so the block in hand,
// and the first of all, is executed whatever follows it.
void CSessionReader::serveClient() {
    for (int length = nextBlock(); length > 0; length = clientGone_ ? 0 : nextBlock()) {
        parser_->ExecuteMessage(receiveBuffer_, static_cast<std::uint16_t>(length));
        readAhead();
    }
    finishMessage();
    held_.clear();
    heldFrom_ = 0;
}

// A client that keeps the reader busy gets only the time the other
// processes leave, as a receive of its next data would.
int CSessionReader::nextBlock() {
    if (heldFrom_ == held_.size()) {
        net::set_errno(0);
        return net::recv(socket_, receiveBuffer_, static_cast<int>(kReceiveBytes), 0);
    }
    ose::host::wait_until_idle();
    return static_cast<int>(takeHeld(false));
}

// receiveBuffer_ is free between blocks: what has arrived passes through it.
void CSessionReader::readAhead() {
    if (heldFrom_ > 0 && heldFrom_ * 2 >= held_.size()) {
        held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(heldFrom_));
        heldFrom_ = 0;
    }
    while (!clientGone_ && held_.size() - heldFrom_ < kInputAheadBytes) {
        const std::size_t room = std::min(kReceiveBytes, kInputAheadBytes - (held_.size() - heldFrom_));
        const int received = net::recv(socket_, receiveBuffer_, static_cast<int>(room), net::kReceiveDontWait);
        if (received == 0 || (received < 0 && net::errno_of_process() != net::kErrorWouldBlock)) {
            clientGone_ = true;
        }
        if (received <= 0) return;
        held_.insert(held_.end(), receiveBuffer_, receiveBuffer_ + received);
    }
}

std::size_t CSessionReader::takeHeld(bool toLineFeed) {
    const char* from = held_.data() + heldFrom_;
    std::size_t length = std::min(kReceiveBytes, held_.size() - heldFrom_);
    if (toLineFeed) {
        const char* found = static_cast<const char*>(std::memchr(from, '\n', length));
        if (found != nullptr) length = static_cast<std::size_t>(found - from) + 1;
    }
    std::memcpy(receiveBuffer_, from, length);
    heldFrom_ += length;
    return length;
}

void CSessionReader::finishMessage() {
    while (parser_->WithinMessage() && heldFrom_ < held_.size()) {
        const std::size_t length = takeHeld(true);
        parser_->ExecuteMessage(receiveBuffer_, static_cast<std::uint16_t>(length));
    }
}

}  // namespace remote
