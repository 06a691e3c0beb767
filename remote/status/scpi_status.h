#pragma once
// The status part of a remote session: the status model that answers its
// signals and tells the session's I/O part of service requests (the
// handler), with the session's own register tree (SWEeping, TRACe and
// EXTension added to the fixed registers).

#include <cstdint>

#include "receiver/runtime/generic_message.h"
#include "remote/status/status_model.h"
#include "remote/status/status_signals.h"

namespace remote {

class CRemoteSession;

// Register values in answers: 0 decimal, 1 "#B" and 16 binary digits, 2
// "#H" and 4 hexadecimal digits.
inline constexpr std::uint8_t kRegisterDecimal = 0;
inline constexpr std::uint8_t kRegisterBinary = 1;
inline constexpr std::uint8_t kRegisterHexadecimal = 2;
inline constexpr std::size_t kRegisterTextSize = 19;
inline constexpr std::size_t kErrorResponseSize = 95;

class CStatusHandler : public CStatusModel {
public:
    void SetSession(CRemoteSession* session) { session_ = session; }
    void SetRegisterFormat(std::uint8_t format) { registerFormat_ = format; }

    // Serves one of the status part's signals and disposes of it (frees
    // a posted one, hands a called one back); answers 0 for any other
    // signal, which it leaves alone.
    std::int32_t HandleSignal(receiver::CGenericMessage* message) override;
    // Serves one of the status part's signals without disposing of it;
    // answers 1 for one of them, 0 otherwise.
    std::int32_t ServeSignal(receiver::CGenericMessage* message);
    // When attached to its process: builds the tree by calling itself
    // with SIG_STATUS_INIT.
    void OnAttach(ose::PROCESS owner) override;

    void RegisterToText(std::uint16_t value, char* text) const;

protected:
    void IstChanged(std::uint16_t ist) override;
    void ServiceRequest(std::uint16_t statusByte) override;
    void StatusByteChanged(std::uint16_t statusByte) override;

private:
    void respond(const char* text) const;
    void answerRegister(std::uint16_t value) const;
    void answerError();
    void applyUpdate(const StatusUpdate& update);

    CRemoteSession* session_ = nullptr;
    std::uint8_t registerFormat_ = kRegisterDecimal;
};

class CScpiStatus : public CStatusHandler {
public:
    // Adds SWEeping (OPERation bit 3), TRACe (status byte bit 1) and
    // EXTension (status byte bit 0) once, resets with power-on clear and
    // raises the power-on event.
    void BuildTree();
    void Reset() override { BuildTree(); }

    std::int32_t sweepingRegister() const { return sweepingRegister_; }
    std::int32_t traceRegister() const { return traceRegister_; }
    std::int32_t extensionRegister() const { return extensionRegister_; }

private:
    std::int32_t sweepingRegister_ = -1;
    std::int32_t traceRegister_ = -1;
    std::int32_t extensionRegister_ = -1;
};

}  // namespace remote
