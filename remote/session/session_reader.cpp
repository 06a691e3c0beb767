#include "remote/session/session_reader.h"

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

// The client's departure is looked for after each block, so the block in
// hand, and the first of all, is executed whatever follows it.
void CSessionReader::serveClient() {
    for (int length = nextBlock(); length > 0; length = clientGone_ || allTaken() ? 0 : nextBlock()) {
        parser_->ExecuteMessage(receiveBuffer_, static_cast<std::uint16_t>(length));
        readAhead();
    }
    if (clientGone_) {
        finishMessage();
    } else {
        session_->AwaitOutputWritten();
    }
    ahead_.clear();
}

// A client that keeps the reader busy gets only the time the other
// processes leave, as a receive of its next data would.
int CSessionReader::nextBlock() {
    if (ahead_.held() == 0) {
        net::set_errno(0);
        return net::recv(socket_, receiveBuffer_, static_cast<int>(kReceiveBytes), 0);
    }
    ose::host::wait_until_idle();
    return static_cast<int>(ahead_.take(receiveBuffer_, kReceiveBytes, false));
}

// A client that reset the connection has gone though what it sent before is
// still to be received, and maybe no room is left for it. receiveBuffer_
// is free between blocks.
void CSessionReader::readAhead() {
    int error = 0;
    int length = sizeof error;
    clientGone_ = clientGone_ || session_->OutputFailed() ||
                  (net::getsockopt(socket_, net::kLevelSocket, net::kOptionError, &error, &length) == 0 && error != 0);
    while (!clientGone_ && !inputEnded_ && ahead_.hasRoom()) {
        const int received = ahead_.receive(socket_, receiveBuffer_, kReceiveBytes);
        inputEnded_ = received == 0;
        clientGone_ = received < 0 && net::errno_of_process() != net::kErrorWouldBlock;
        if (received <= 0) return;
    }
}

void CSessionReader::finishMessage() {
    while (parser_->WithinMessage() && ahead_.held() > 0) {
        const std::size_t length = ahead_.take(receiveBuffer_, kReceiveBytes, true);
        parser_->ExecuteMessage(receiveBuffer_, static_cast<std::uint16_t>(length));
    }
}

}  // namespace remote
