// The SYSTem queries (audio, beeper, keyboard lock, the LAN and serial
// interfaces) and the FORMat queries of the session's answer formats.

#include <cstdio>
#include <cstring>

#include "receiver/device/device.h"
#include "remote/executor/command_executor.h"
#include "remote/executor/executor_errors.h"
#include "remote/executor/queries/query_values.h"
#include "remote/listener/default_listener.h"
#include "remote/session/session_reader.h"

namespace remote {

namespace {

namespace Names = queries::Names;
using queries::Form;
using queries::Read;
using queries::ValueQuery;
using receiver::CDevice;


// Row 37 turns this code into 1 and every other handshake into 0, and then looks the result up in
// the pace names.
constexpr std::int32_t kXonHandshake = 1;
// Used twice in query 41: as the receiver's handshake code and as the value looked up in the rts
// names. Both meanings have to keep the same number.
constexpr std::int32_t kRtsHandshake = 2;

// Searched before the switch in answerSystemQuery, so an id placed here hides a case with the same
// number. Balance and volume are kept in hundredths: 50 is answered as 0.50.
const ValueQuery kValueQueries[] = {
    {16, Read<&CDevice::GetAudioBalance>, Form::hundredths},
    {17, Read<&CDevice::GetAudioVolume>, Form::hundredths},
    {18, Read<&CDevice::GetAudioRemoteMode>, Form::signedNumber},
    {22, Read<&CDevice::GetKeyboardLock>, Form::flag},
    {24, Read<&CDevice::GetSpeaker>, Form::flag},
    {30, Read<&CDevice::GetLanPort>, Form::signedNumber},
    {36, Read<&CDevice::GetSerialMode>, Form::enumeration, Names::serialMode},
    {37, [](const CDevice& device) -> std::int64_t { return device.GetSerialHandshake() == kXonHandshake ? 1 : 0; },
     Form::enumeration, Names::pace},
    {38, Read<&CDevice::GetSerialParity>, Form::enumeration, Names::parity},
    {39, Read<&CDevice::GetPppPort>, Form::signedNumber},
};

// Queries that answer one of a few fixed texts.
constexpr const char* kBeeperTexts[] = {"0.0", "0.5", "1.0"};
// The position is the receiver's baud code, from 0 for 150 to 10 for 115200, so the order must not
// change.
constexpr const char* kBaudTexts[] = {"150",  "300",   "600",   "1200",  "2400",  "4800",
                                      "9600", "19200", "38400", "57600", "115200"};

// N is deduced from the array, so the range check follows when a text is added.
template <std::size_t N>
const char* textOf(const char* const (&texts)[N], std::int32_t code) {
    // A code outside the table gives an empty text, not a read past its end: for the baud rates,
    // 10 is the last code accepted and 11 gives an empty answer.
    return code >= 0 && static_cast<std::size_t>(code) < N ? texts[code] : "";
}

// An IPv4 address parameter: every octet in three digits, in double quotes.
void writeAddress(const CDevice& device, std::int32_t (CDevice::*octet)(std::int16_t) const, char* buffer) {
    // An octet of 7 is written as 007. With octets from 0 to 255 the text is always 17 characters
    // long, quotes included, plus the final zero.
    std::sprintf(buffer, "\"%03hd.%03hd.%03hd.%03hd\"", static_cast<short>((device.*octet)(0)),
                 static_cast<short>((device.*octet)(1)), static_cast<short>((device.*octet)(2)),
                 static_cast<short>((device.*octet)(3)));
}

// Six bytes in lower-case hexadecimal, joined by hyphens and quoted: a byte of 10 is written as
// 0a. Byte values from 0 to 255 give 19 characters plus the final zero.
void writeHardwareAddress(const CDevice& device, char* buffer) {
    std::sprintf(buffer, "\"%02hx-%02hx-%02hx-%02hx-%02hx-%02hx\"", static_cast<unsigned short>(device.GetMacByte(0)),
                 static_cast<unsigned short>(device.GetMacByte(1)), static_cast<unsigned short>(device.GetMacByte(2)),
                 static_cast<unsigned short>(device.GetMacByte(3)), static_cast<unsigned short>(device.GetMacByte(4)),
                 static_cast<unsigned short>(device.GetMacByte(5)));
}

// The FORMat settings keep 1 for their first choice (NORMal, ASCii) and 0
// for the second; the enumerations number the choices from 1.
std::int32_t choiceOf(std::uint8_t setting) { return setting != 0 ? 1 : 2; }

}  // namespace

// Tries the value table first, then the switch. Cases that end in `break` have left their answer
// in `text` and share the respond call at the bottom; the others answer themselves and return. A
// new case must do one or the other, or the answer is sent twice or not at all. False means the id
// was not handled and nothing was sent.
bool CCommandExecutor::answerSystemQuery(std::int16_t id, receiver::StatusRecord& result) {
    char* const text = response_.data();
    if (queries::WriteValueQuery(kValueQueries, id, *device_, text)) {
        respond(text);
        return true;
    }
    switch (id) {
    case 19: respond(textOf(kBeeperTexts, device_->GetBeeper())); return true;
    case 21: respond("1996.0"); return true;
    case 23: queries::WriteLabel(*device_, &CDevice::GetKeyboardLockLabel, text); break;
    case 27: writeAddress(*device_, &CDevice::GetLanAddress, text); break;
    case 28: writeAddress(*device_, &CDevice::GetLanGateway, text); break;
    case 29: writeHardwareAddress(*device_, text); break;
    case 31: writeAddress(*device_, &CDevice::GetLanSubnetMask, text); break;
    case 32: writeAddress(*device_, &CDevice::GetPppAddress, text); break;
    case 33: respond(textOf(kBaudTexts, device_->GetSerialBaud())); return true;
    case 34: respond(device_->GetSerialBits() != 0 ? "8" : "7"); return true;
    case 35:
        // The byte-escape switch belongs to a serial session's port.
        if (const links::CSerialPort* port = serialChannel(); port != nullptr) {
            // serialChannel gives a null pointer when the session has no serial port; the query
            // then fails with a settings conflict and sends no answer.
            respond(port->escaping != 0 ? "1" : "0");
        } else {
            result = ScpiFailure(ScpiError::settingsConflict);
        }
        return true;
    case 40: respond(device_->GetSerialStopBits() != 0 ? "2" : "1"); return true;
    case 41:
        // Only this handshake is answered by name; every other one, XON included, is answered as
        // 0.
        if (device_->GetSerialHandshake() == kRtsHandshake) {
            RespondEnumName(kRtsHandshake, Names::rts, false, false);
        } else {
            respond("0");
        }
        return true;
    case 42: respond("1"); return true;
    // choiceOf maps a nonzero setting to entry 1 and zero to entry 2, because the stored settings
    // and the name tables number their choices differently.
    case 72: RespondEnumName(choiceOf(formats_.byteOrder), Names::byteOrder, false, false); return true;
    case 73: RespondEnumName(choiceOf(formats_.data), Names::dataFormat, false, false); return true;
    case 74:
        // Unlike the two-choice settings, this one needs no renumbering: 1 and 2 are looked up as
        // they are, and anything else is looked up as 0.
        RespondEnumName(formats_.statusRegister == 1 || formats_.statusRegister == 2 ? formats_.statusRegister : 0,
                        Names::registerFormat, false, false);
        return true;
    case 75: RespondEnumName(choiceOf(formats_.memory), Names::dataFormat, false, false); return true;
    case 76: RespondEnumName(choiceOf(formats_.monitor), Names::dataFormat, false, false); return true;
    default:
        return false;
    }
    // Reached only by the cases that wrote into `text` and left the switch with `break`.
    respond(text);
    return true;
}

}  // namespace remote
