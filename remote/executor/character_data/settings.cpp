// Character data: the entry of every character-data parameter, settings
// and queries alike, and the settings that switch, choose from an
// enumeration or set how the session's answers are written.

#include <cstdint>

#include "receiver/device/device.h"
#include "receiver/request/param_request.h"
#include "remote/executor/character_data/character_data_rows.h"
#include "remote/executor/command_executor.h"
#include "remote/executor/executor_errors.h"
#include "remote/language/function_names.h"
#include "remote/listener/default_listener.h"
#include "remote/session/session_reader.h"
#include "remote/status/scpi_status.h"

namespace remote {

namespace {

using namespace character_data;
using receiver::CParamRequest;
using receiver::StatusRecord;

// Works as callWith does in limit_settings.cpp, but for a keyword's unsigned value. The cast to
// the setter's type checks no range, so the keyword table must supply values that fit.
template <typename Argument>
void queueValue(CParamRequest& request, std::int32_t (CParamRequest::*setter)(Argument), std::uint32_t value) {
    (request.*setter)(static_cast<Argument>(value));
}

// The settings that queue their keyword's value unchanged.
struct EnumerationRow {
    std::int16_t id;
    void (*set)(CParamRequest&, std::uint32_t);
};

// The setter's parameter type is deduced, so a name with several one-argument overloads would not
// compile here.
#define SETTER(Name) [](CParamRequest& request, std::uint32_t value) { queueValue(request, &CParamRequest::Set##Name, value); }

// A setting belongs here only if its keywords' values are already the codes its setter takes; the
// group is not looked at. Ids 36 to 38 and 41 are serial settings, and 37 and 41 queue the same
// handshake.
const EnumerationRow kEnumerationRows[] = {
    {36, SETTER(SerialMode)},        {37, SETTER(SerialHandshake)},  {38, SETTER(SerialParity)},
    {41, SETTER(SerialHandshake)},   {102, SETTER(TriggerSlope)},    {103, SETTER(TriggerSource)},
    {125, SETTER(DisplayMenu)},      {126, SETTER(DisplayInverse)},  {138, SETTER(OperatingMode)},
    {146, SETTER(DscanSpeed)},       {148, SETTER(Detector)},        {156, SETTER(GainControlMode)},
    {157, SETTER(Demodulation)},     {160, SETTER(FscanRun)},        {169, SETTER(MscanRun)},
    {175, SETTER(ReferenceSource)},  {183, SETTER(AntennaCorrection)}, {187, SETTER(RfMode)},
    {204, SETTER(ToneControl)},      {209, SETTER(AuxMode)},         {222, SETTER(IfpanAverageType)},
    {228, SETTER(DscanAverageType)}, {232, SETTER(MeasureMode)},
};

#undef SETTER

// OUTPut:SQUelch:CONTrol: MEMory and NONE (group 0) are the two controls
// the receiver knows; BOTH and JOB (group 1) are refused.
constexpr std::int16_t kSquelchControl = 202;
// The keyword's value differs from the receiver's code, 1 for MEMory and 0 for NONE, so this
// setting cannot be a row of the table above.
constexpr std::uint32_t kSquelchControlMemory = 2;

constexpr std::int16_t kSerialByteEscape = 35;
constexpr std::int16_t kConcurrentFunctions = 149;
constexpr std::int16_t kAuxiliaryBit = 207;

}  // namespace

// Checks the suffix, then hands the keyword to the query or the setting path. Both report through
// result, and they start only while it holds no error, so handlers may test it after a call of
// their own.
void CCommandExecutor::ExecuteSetting(std::int16_t id, std::uint16_t* suffixes, std::uint16_t position,
                                      std::uint8_t group, std::uint32_t value, std::uint8_t isQuery, char separator,
                                      StatusRecord& result) {
    const std::uint16_t suffix = CheckSuffix(suffixes, id, result);
    if (result.errorIndex == 0) {
        if (isQuery != 0) {
            answerCharacterQuery(id, suffix, position, group, value, separator, result);
        } else {
            executeCharacterSetting(id, suffix, position, group, value, separator, result);
        }
    }
    // A failed setting, a bad suffix included, refuses the message here. A failed query only
    // leaves its error in result for the caller.
    if (isQuery == 0 && result.errorIndex != 0) {
        refuseMessage(result);
    }
}

void CCommandExecutor::executeCharacterSetting(std::int16_t id, std::uint16_t suffix, std::uint16_t position,
                                               std::uint8_t group, std::uint32_t value, char separator,
                                               StatusRecord& result) {
    // The handlers are asked from left to right until one returns true, which means the id is its
    // own, whether or not the keyword was accepted. Those without a result parameter cannot refuse
    // a keyword. An id handled in two places would only ever reach the first.
    if (executeLimit(id, group, result) || executeCount(id, group, result) || executeMeasureTime(id, value) ||
        executeOnOff(id, suffix, value, result) || executeEnumeration(id, group, value, result) ||
        executeFormat(id, value) || executeTrace(id, position, group, value, separator, result) ||
        executeUdpTrace(id, position, value, separator, result) ||
        executeMemorySetting(id, position, group, value, separator, result)) {
        return;
    }
    result = ScpiFailure(ScpiError::headerSeparator);
}

bool CCommandExecutor::executeOnOff(std::int16_t id, std::uint16_t suffix, std::uint32_t value, StatusRecord& result) {
    CParamRequest& queued = request();
    // Any value other than 0 counts as ON and is reduced to 1.
    const std::int16_t on = value != 0 ? 1 : 0;
    switch (id) {
    case 22: queued.SetKeyboardLock(on); return true;
    case 24: queued.SetSpeaker(on); return true;
    // Gets the value as it came, not reduced to 0 or 1, and may refuse it through result.
    case kSerialByteEscape:
        setByteEscaping(value, result);
        return true;
    case 80: queued.SetContinuous(on); return true;
    // Inverted: ON queues 0 and OFF queues 1.
    case 121: queued.SetDisplayEnable(on != 0 ? 0 : 1); return true;
    case 135: queued.SetAfc(on); return true;
    case 145: queued.SetDscanResolutionAuto(on); return true;
    case 147: queued.SetDscanFirstChannel(on); return true;
    // The switch goes straight to the listener and does not wait for a commit. Turning it off
    // while more than one function is selected also queues function mask 1, so that a single
    // function remains; a lone function is left as it is.
    case kConcurrentFunctions:
        listener_->SetConcurrent(static_cast<std::uint16_t>(on));
        if (on == 0 && CountFunctions(listener_->FunctionMask()) > 1) {
            queued.SetFunctions(1);
        }
        return true;
    // Ids 185 and 186 share one attenuator setting: ON queues 1 for the first and 2 for the
    // second, OFF queues 0 for both.
    case 185: queued.SetAttenuator(on); return true;
    case 186: queued.SetAttenuator(static_cast<std::int16_t>(on != 0 ? 2 : 0)); return true;
    case 199: queued.SetSquelchState(on); return true;
    case 203: queued.SetToneState(on); return true;
    case kAuxiliaryBit:
        // The lower bound also protects the shift below, which would get a count of -1 for suffix
        // 0.
        if (suffix < 1 || suffix > kAuxiliaryBitCount) {
            result = ScpiFailure(ScpiError::suffixOutOfRange);
        } else {
            // Suffixes count from 1 and bits from 0, so suffix 3 gives bit value 4. With an
            // auxiliary byte of 9, ON queues 13; with 13, OFF queues 9. The other bits keep the
            // values read from the device.
            const auto bit = static_cast<std::int32_t>(1u << (suffix - 1));
            const std::int32_t aux = device_->GetAuxByte();
            queued.SetAuxByte(static_cast<std::int16_t>(on != 0 ? (aux | bit) : (aux & ~bit)));
        }
        return true;
    default:
        return false;
    }
}

bool CCommandExecutor::executeEnumeration(std::int16_t id, std::uint8_t group, std::uint32_t value,
                                          StatusRecord& result) {
    if (id == kSquelchControl) {
        // The group alone decides the refusal, before the value is looked at.
        if (group != 0) {
            result = ScpiFailure(ScpiError::invalidCharacterData);
        } else {
            request().SetSquelchControl(value == kSquelchControlMemory ? 1 : 0);
        }
        return true;
    }
    // Stops at the first row with the id, so a second row for it would have no effect.
    for (const EnumerationRow& row : kEnumerationRows) {
        if (row.id == id) {
            row.set(request(), value);
            return true;
        }
    }
    return false;
}

// The formats belong to the session and not to the receiver, so they are stored at once and
// nothing is queued. They apply from the next answer that reads them.
bool CCommandExecutor::executeFormat(std::int16_t id, std::uint32_t value) {
    constexpr std::uint32_t kFirstChoice = 1;  // NORMal, ASCii
    // Two-way formats are stored as a flag: value 1 gives 1, every other value 0. For the monitor
    // format, 1 selects the text listing in answerDiagnostics and 0 the packed one.
    const std::uint8_t first = value == kFirstChoice ? 1 : 0;
    switch (id) {
    case 72: formats_.byteOrder = first; return true;
    case 73: formats_.data = first; return true;
    case 74:
        // Keeps the keyword's own value instead of the flag, and passes it to the status object as
        // well, so that both hold the same format.
        formats_.statusRegister = static_cast<std::uint8_t>(value);
        status_->SetRegisterFormat(formats_.statusRegister);
        return true;
    case 75: formats_.memory = first; return true;
    case 76: formats_.monitor = first; return true;
    default:
        return false;
    }
}

}  // namespace remote
