// The status part's signals, its answers and its register tree.

#include "remote/status/scpi_status.h"

#include <cstring>

#include "remote/language/scpi_text.h"
#include "remote/session/remote_session.h"
#include "remote/status/status_signals.h"

namespace remote {

namespace {

// Signals arrive at HandleSignal, are carried out on the inherited register model and then go to
// the base class for disposal. Queries turn a register value or the oldest error into text and
// send it through the session; the model's change hooks pass status byte and ist changes to the
// same session. With no session set, answers and notices are dropped while the registers keep
// working. Attaching to a process triggers the reset, which in CScpiStatus also adds its own
// registers once.
constexpr std::uint16_t kPowerOn = 0x80;

}  // namespace

std::int32_t CStatusHandler::HandleSignal(receiver::CGenericMessage* message) {
    if (ServeSignal(message) == 0) {
        return 0;
    }
    return CGeneric::HandleSignal(message);
}

std::int32_t CStatusHandler::ServeSignal(receiver::CGenericMessage* message) {
    switch (receiver::messageNumberOf(message->signalNumber)) {
    case SIG_SCPI_ERROR: {
        const auto* error = static_cast<const CErrorMessage*>(message);
        // An empty text goes in as null because PushError stores a pair of quotes for an empty
        // string but no detail at all for null.
        PushError(error->errorIndex, error->text[0] != '\0' ? error->text : nullptr);
        return 1;
    }
    case SIG_STATUS_ERROR_QUERY:
        answerError();
        return 1;
    case SIG_STATUS_QUERY: {
        const auto* query = static_cast<const StatusQueryMessage*>(message);
        answerRegister(ReadRegister(query->registerNumber, query->part));
        return 1;
    }
    case SIG_STATUS_IST_QUERY: {
        const StatusRegister* statusByte = Register(kStatusByteRegister);
        const StatusRegister* poll = Register(kParallelPollRegister);
        // Worked out afresh from the status byte's event, which mirrors its condition, so the poll
        // register's stored summary plays no part.
        answerRegister((statusByte->event & poll->enable) != 0 ? 1 : 0);
        return 1;
    }
    case SIG_STATUS_UPDATE:
        applyUpdate(static_cast<const StatusUpdateMessage*>(message)->update);
        return 1;
    case SIG_STATUS_SETTING: {
        const auto* setting = static_cast<const StatusSettingMessage*>(message);
        WriteRegister(setting->registerNumber, setting->part, setting->value);
        return 1;
    }
    case SIG_STATUS_CLEAR:
        ClearStatus();
        return 1;
    case SIG_STATUS_PRESET:
        PresetStatus();
        return 1;
    case SIG_STATUS_INIT:
        Reset();
        return 1;
    default:
        return 0;
    }
}

void CStatusHandler::OnAttach(ose::PROCESS) {
    auto* init = receiver::NewMessage<StatusMessage>(SIG_STATUS_INIT);
    // A called message is handed back rather than freed, so it is deleted here.
    Call(init);
    receiver::DeleteMessage(init);
}

void CStatusHandler::applyUpdate(const StatusUpdate& update) {
    if (update.registerNumber < 0) {
        return;
    }
    const auto number = static_cast<std::uint32_t>(update.registerNumber);
    const auto clear = [&] {
        if (update.clearBits != 0) {
            SetCondition(number, update.clearBits, false);
        }
    };
    const auto set = [&] {
        if (update.setBits != 0) {
            SetCondition(number, update.setBits, true);
        }
    };
    // The order matters for a bit in both masks: with order 0 it ends up set, otherwise it ends up
    // clear after a pulse.
    if (update.order == 0) {
        clear();
        set();
    } else {
        set();
        clear();
    }
}

void CStatusHandler::answerError() {
    char buffer[kErrorResponseSize];
    bool tooSmall = false;
    PopError(buffer, sizeof buffer, tooSmall);
    if (!tooSmall) {
        respond(buffer);
    }
}

void CStatusHandler::answerRegister(std::uint16_t value) const {
    char text[kRegisterTextSize];
    RegisterToText(value, text);
    respond(text);
}

void CStatusHandler::respond(const char* text) const {
    if (session_ != nullptr) {
        session_->Respond(text, std::strlen(text));
    }
}

void CStatusHandler::RegisterToText(std::uint16_t value, char* text) const {
    // The binary form is the longest and fills 19 bytes with its NUL: 5 becomes
    // #B0000000000000101. In hexadecimal 0x01A2 becomes #H01A2.
    switch (registerFormat_) {
    case kRegisterDecimal:
        UnsignedToText(value, text);
        return;
    case kRegisterBinary:
        text[0] = '#';
        text[1] = 'B';
        for (int bit = 0; bit < 16; ++bit) {
            text[2 + bit] = ((value >> (15 - bit)) & 1) != 0 ? '1' : '0';
        }
        text[18] = '\0';
        return;
    case kRegisterHexadecimal:
        text[0] = '#';
        text[1] = 'H';
        for (int digit = 0; digit < 4; ++digit) {
            text[2 + digit] = "0123456789ABCDEF"[(value >> (12 - 4 * digit)) & 0xF];
        }
        text[6] = '\0';
        return;
    default:
        text[0] = '\0';
        return;
    }
}

void CStatusHandler::IstChanged(std::uint16_t ist) {
    if (session_ != nullptr) {
        session_->SetIndividualStatus(ist);
    }
}

void CStatusHandler::ServiceRequest(std::uint16_t statusByte) {
    if (session_ != nullptr) {
        session_->SetStatusByte(statusByte);
    }
}

void CStatusHandler::StatusByteChanged(std::uint16_t statusByte) {
    if (session_ != nullptr) {
        session_->UpdateStatusByte(statusByte);
    }
}

void CScpiStatus::BuildTree() {
    powerOnClear_ = true;
    // A later reset must not add the registers again. They are added before the reset below so
    // that its preset opens their enables and positive filters too.
    if (sweepingRegister_ < 0) {
        sweepingRegister_ = AddRegister(0x08, kOperationRegister);
        traceRegister_ = AddRegister(0x02, kStatusByteRegister);
        extensionRegister_ = AddRegister(0x01, kStatusByteRegister);
    }
    // Qualified with the class, because a plain Reset() would call back into BuildTree without
    // end.
    CStatusModel::Reset();
    // Must follow the reset, which clears events. The rising edge latches the power-on event
    // through the positive filter just preset, and the second call returns the condition to 0. The
    // enable is 0 at this point, so nothing reaches the status byte.
    SetCondition(kStandardEventRegister, kPowerOn, true);
    SetCondition(kStandardEventRegister, kPowerOn, false);
}

}  // namespace remote
