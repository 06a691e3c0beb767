// The TCP session object: its parts, their processes, its end, and the
// session factory.

#include "remote/listener/remote_listener.h"

#include <array>

#include "data/scpi/scpi_enumerations.h"
#include "receiver/device/device.h"
#include "remote/session/lan_session.h"
#include "remote/session/serial_session.h"
#include "remote/session/session_reader.h"
#include "remote/status/status_signals.h"
#include "remote/udp_trace/udp_trace_sender.h"

namespace remote {

namespace {

constexpr std::size_t kOutputStack = 2000;
constexpr ose::OSPRIORITY kOutputPriority = 5;
constexpr std::size_t kReaderStack = 4000;
constexpr ose::OSPRIORITY kReaderPriority = 6;
constexpr std::size_t kDemodulationEnumeration = 5;

const std::array<SessionFactoryEntry, 2> kSessionFactory{{
    {receiver::SessionKind::network, CreateLanRemoteListener},
    {receiver::SessionKind::serial, CreateSerialRemoteListener},
}};

// Ends an active object's process and the object with it.
template <typename Part>
void endPart(Part*& part) {
    if (part == nullptr) {
        return;
    }
    const ose::PROCESS process = part->OwnerProcess();
    receiver::CGeneric::Detach(part);
    if (process != ose::no_process) {
        ose::kill_proc(process);
    }
    delete part;
    part = nullptr;
}

}  // namespace

CRemoteListener::CRemoteListener() { parser_.Init(); }

void CRemoteListener::EndSession() {
    if (session_ == nullptr || sessionEnded_) return;
    session_->Close();
    receiver::CGeneric::Detach(&statusPart_);
    sessionEnded_ = true;
}

CRemoteListener::~CRemoteListener() {
    releaseStagingBuffers();
    EndSession();
    endPart(session_);
    endPart(reader_);
    if (connection_ != net::kNoSocket) {
        net::close(connection_);
    }
}

void CRemoteListener::Init(receiver::CDevice& device, std::int32_t slot,
                           const std::array<std::uint32_t, 6>& arguments) {
    SetSession(device, slot);
    connection_ = static_cast<net::Socket>(arguments[0]);
    UseParts(new CSessionReader, new CLanSession, connection_);
    Start();
    StartReader();
}

void CRemoteListener::UseParts(CSessionReader* reader, CLanSession* session, std::intptr_t handle) {
    reader_ = reader;
    session_ = session;
    handle_ = handle;
}

void CRemoteListener::Start() {
    reader_->SetParts(session_, &parser_, this);
    session_->SetStatusPart(&statusPart_);
    parser_.SetLinks(&executor_, session_, &statusPart_);
    executor_.SetLinks(session_, &statusPart_, this, device_);
    statusPart_.SetSession(session_);
    reader_->Connect(handle_);
    session_->Connect(handle_);
    const ose::PROCESS output = receiver::CGeneric::StartProcess(kOutputStack, kOutputPriority, session_, nullptr);
    ose::start(output);
    statusPart_.Attach(output);
    receiver::CGeneric::StartProcess(kReaderStack, kReaderPriority, reader_, nullptr);
    session_->SetTraceElementCounts();
    makeStagingBuffers();
    primeStatus();
}

// The status registers start from the receiver's present state: the
// session's own change notifications are called with it, as if another
// party had just made those changes.
void CRemoteListener::primeStatus() {
    SetOperatingMode(device_->GetOperatingMode(), nullptr);
    SetScanStatus(device_->GetScanStatus(), nullptr);
    SetEquipmentValue(device_->GetEquipmentValue(), nullptr);
    SetEquipmentMask(device_->GetEquipmentMask(), nullptr);
    SetEquipmentFlag(device_->GetEquipmentFlag(), nullptr);
    SetSquelchOpen(static_cast<std::int16_t>(device_->GetSquelchOpen()), nullptr);
    SetAttenuatorActive(static_cast<std::int16_t>(device_->GetAttenuatorActive()), nullptr);
}

// Posted: the caller runs in the receiver object's process, the status
// part in the session's output process. Nothing before the session runs.
void CRemoteListener::ReportStatus(receiver::StatusRecord status, receiver::CReceiverListener*,
                                   receiver::CReceiverListener*) {
    if (statusPart_.OwnerProcess() == ose::no_process) return;
    char text[kStatusDetailBytes]{};
    statusPart_.Post(receiver::NewMessage<CErrorMessage>(status.errorIndex, StatusRecordDetail(status, text)));
}

void CRemoteListener::StartReader() { ose::start(reader_->OwnerProcess()); }

// The socket stays open until the session is destroyed; shutting it down
// ends whatever output still waits for the peer. A file transfer cut off
// by the end of the connection lets go of the file volume first.
void CRemoteListener::ReleaseSession() {
    executor_.EndSession();
    net::shutdown(connection_, net::kShutdownBoth);
    CDefaultListener::ReleaseSession();
}

CSessionReaderBase* CRemoteListener::GetReader() const { return reader_; }

remote::CRemoteSession* CRemoteListener::Session() const { return session_; }

receiver::CRemoteSession* CreateRemoteSession(std::uint32_t kind) {
    for (const SessionFactoryEntry& entry : kSessionFactory) {
        if (entry.key == kind) {
            return entry.factory();
        }
    }
    return nullptr;
}

receiver::CRemoteSession* CreateLanRemoteListener() { return new CRemoteListener; }

receiver::CRemoteSession* CreateSerialRemoteListener() { return new CSerialRemoteListener; }

std::array<std::uint32_t, 6> SerialConnection(links::CSerialPort* port) {
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(port));
    return {static_cast<std::uint32_t>(address), static_cast<std::uint32_t>(address >> 32), 0, 0, 0, 0};
}

void CSerialRemoteListener::Init(receiver::CDevice& device, std::int32_t slot,
                                 const std::array<std::uint32_t, 6>& arguments) {
    SetSession(device, slot);
    const std::uint64_t address = std::uint64_t{arguments[1]} << 32 | arguments[0];
    UseParts(new CSerialSessionReader, new CSerialSession,
             static_cast<std::intptr_t>(static_cast<std::uintptr_t>(address)));
    Start();
    StartReader();
}

void CSerialRemoteListener::ReleaseSession() { CDefaultListener::ReleaseSession(); }

void InstallRemoteControlLinks() {
    receiver::SetRemoteControlLinks(
        {CreateRemoteSession, CreateUdpTraceSender, romdata::kScpiEnumerations[kDemodulationEnumeration]});
}

}  // namespace remote
