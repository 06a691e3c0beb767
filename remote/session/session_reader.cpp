#include "remote/session/session_reader.h"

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
        net::set_errno(0);
        int received = net::recv(socket_, receiveBuffer_, static_cast<int>(kReceiveBytes), 0);
        while (received > 0) {
            parser_->ExecuteMessage(receiveBuffer_, static_cast<std::uint16_t>(received));
            net::set_errno(0);
            received = net::recv(socket_, receiveBuffer_, static_cast<int>(kReceiveBytes), 0);
        }
        listener_->ReleaseSession();
        ose::stop(ose::current_process());
    }
}

}  // namespace remote
