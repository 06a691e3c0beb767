// Decimal numeric data: the number scaled to the unit each command counts
// in and converted, then queued as a setting, sent as a status-register
// mask, or answered as a query that takes a number.

#include <cstdio>
#include <cstring>

#include "receiver/device/device.h"
#include "receiver/request/param_request.h"
#include "remote/executor/command_executor.h"
#include "remote/executor/executor_errors.h"
#include "remote/language/scpi_text.h"
#include "remote/listener/default_listener.h"
#include "remote/responses/illumination_setting.h"
#include "remote/session/remote_session.h"
#include "remote/session/session_reader.h"
#include "remote/status/scpi_status.h"

namespace remote {

namespace {

using receiver::StatusRecord;

constexpr std::size_t kScaledTextSize = 96;  // the longest mantissa, 37 zeros, sign and NUL
constexpr std::int16_t kMemoryContents = 109;
constexpr std::int16_t kServiceMemory = 217;
// Converted as the frequency is: MEMory:CONTents's second parameter.
constexpr std::int16_t kWideMemoryNumber = 132;

// What infinity (9.9E37) means to a command.
enum class Infinity : std::uint8_t {
    refused,
    minusOne,           // the text converts to infinity: -1, no error
    exactMantissaOnly,  // only the mantissa 9.9 with exponent 37: -1, not converted
};

// How convertNumber turns a number into the integer a command works with. A shift of 3 makes a
// value given in seconds count in milliseconds: 1.5 becomes 1500.
struct Scaling {
    std::int16_t shift;  // places the unit of the command lies below one
    bool wide;           // converted as 64 bits, to 0..4294967295
    Infinity infinity;
};

// An id without a case of its own gets the default: whole units, 32 bits, infinity refused. A
// command that counts in a smaller unit needs its entry here as well as its case in
// executeNumericSetting, since the limits tested there apply to the scaled value.
Scaling scalingOf(std::int16_t id) {
    switch (id) {
    case 16:
    case 17:
    case 19:
        return {2, false, Infinity::refused};
    case 104:
    case 223:
    case 233:
        return {6, false, Infinity::refused};
    case 119:
        return {3, false, Infinity::refused};
    case 161:
    case 163:
    case 170:
    case 171:
        // The value -1 produced for infinity here reaches the dwell setters of ids 161 and 170
        // together with a flag that marks it.
        return {3, false, Infinity::exactMantissaOnly};
    case 120:
    case 159:
    case 168:
    case 182:
        return {0, false, Infinity::minusOne};
    case 200:
    case 201:
    case 205:
    case 206:
        return {1, false, Infinity::refused};
    case 132:
    case 133:
    case 136:
    case 137:
    case 139:
    case 140:
    case 141:
    case 142:
    case 143:
    case 144:
    case 162:
    case 180:
        // Values above 2147483647 do not fit the signed conversion, so these ids take the 64-bit
        // path.
        return {0, true, Infinity::refused};
    default:
        return {0, false, Infinity::refused};
    }
}

StatusRecord outOfRange(std::uint8_t userText = 0) { return ScpiFailure(ScpiError::dataOutOfRange, userText); }

// Call it once the value is known to be outside its range: whatever is not above `highest` is
// reported as too low. With 8 as the highest, 9 gives valueTooHigh and 6 gives valueTooLow.
StatusRecord tooHighOrLow(std::int32_t value, std::int32_t highest) {
    return outOfRange(value > highest ? UserText::valueTooHigh : UserText::valueTooLow);
}

// A value passed on as 16 bits must fit them: cutting it to its low half
// would let 70555 pass a range check as 5019.
bool fits16(std::int32_t value, StatusRecord& result) {
    if (value >= INT16_MIN && value <= INT16_MAX) {
        return true;
    }
    // 70555 is reported as too high, -40000 as too low.
    result = tooHighOrLow(value, INT16_MAX);
    return false;
}

std::int16_t onOff(std::int32_t value) { return value != 0 ? 1 : 0; }

// The index in this table is what gets queued, so the order matters: 9600 is queued as 6.
// Inserting a rate in the middle would renumber those after it.
constexpr std::int32_t kBaudRates[] = {150, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// A status-register mask: the register, and which mask of it.
struct MaskTarget {
    std::int32_t registerNumber;
    std::uint8_t part;
};

}  // namespace

// Runs in stages that stop at the first error: suffix check, position check for MEMory:CONTents,
// conversion, then one of three handlers. The handlers receive the value already scaled by
// convertNumber and report through the same `result`.
void CCommandExecutor::ExecuteNumeric(std::int16_t id, std::uint16_t* suffixes, std::uint16_t position, char* number,
                                      std::int16_t exponent, std::int16_t unit, std::uint8_t isQuery, char separator,
                                      StatusRecord& result) {
    // CheckSuffix receives the suffixes through a writable pointer, so a copy keeps them as the
    // parser gave them for the commands that are passed on to ExecuteSetting. The full
    // kSuffixEntries are read whatever the place of the closing 0, so the caller's array must be
    // that long.
    std::array<std::uint16_t, kSuffixEntries> given{};
    std::copy_n(suffixes, kSuffixEntries, given.begin());
    CheckSuffix(suffixes, id, result);
    std::int32_t value = 0;
    // MEMory:CONTents takes numbers only at some positions, the frequency
    // among them in 64 bits.
    constexpr std::uint16_t kTakesNumber = 1u << 2 | 1u << 3 | 1u << 5 | 0xF80;
    // The mask allows positions 2, 3, 5 and 7 to 11; position 4, for example, finds its bit clear
    // and is refused. The comparison with 11 comes first so that a large position never becomes a
    // shift wider than the mask.
    if (result.errorIndex == 0 && id == kMemoryContents && (position > 11 || (kTakesNumber >> position & 1) == 0)) {
        result = ScpiFailure(ScpiError::executionError);
    } else if (result.errorIndex == 0 &&
               convertNumber(id == kMemoryContents && position == 2 ? kWideMemoryNumber : id, number, exponent, unit,
                             value, result)) {
        // Tested before the query flag because this command handles both its setting and its query
        // form, and gets the flag passed along.
        if (id == kServiceMemory) {
            executeServiceMemoryNumber(position, value, separator, isQuery != 0, result);
        } else if (isQuery != 0) {
            executeNumericQuery(id, value, result);
        } else {
            executeNumericSetting(id, given.data(), position, value, separator, result);
        }
    }
    // A failed setting also goes to refuseMessage; a failed query reports through `result` alone.
    if (isQuery == 0 && result.errorIndex != 0) {
        refuseMessage(result);
    }
}

// On true, `value` holds the scaled integer or -1 for an accepted infinity; on false, `result`
// holds the out-of-range error and `value` must not be used.
bool CCommandExecutor::convertNumber(std::int16_t id, const char* number, std::int16_t exponent, std::int16_t unit,
                                     std::int32_t& value, StatusRecord& result) const {
    const Scaling scaling = scalingOf(id);
    // The comparison is on the text as sent: 9.9E37 matches, while 9.90E37 or 99E36 does not and
    // goes through the ordinary conversion below.
    if (scaling.infinity == Infinity::exactMantissaOnly && std::strcmp(number, "9.9") == 0 && exponent == 37) {
        value = -1;
        return true;
    }
    char scaled[kScaledTextSize];
    // The powers of ten are added up before any conversion, so no floating point is involved. For
    // an id with shift 3, the number 20 with a unit of -3 moves by 0 places and stays 20; without
    // a unit it moves by 3 and becomes 20000. The sum is formed as int and cannot overflow 16
    // bits.
    if (ShiftDecimalPoint(scaled, sizeof scaled, number, exponent + unit + scaling.shift) != 0) {
        result = outOfRange();
        return false;
    }
    if (scaling.wide) {
        std::int64_t wide = 0;
        if (TextToInt64(scaled, wide) != 0 || wide < 0 || wide > UINT32_MAX) {
            result = outOfRange();
            return false;
        }
        // The 32 bits travel in the signed `value` and are cast back where they are used:
        // 3000000000 passes through as -1294967296.
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(wide));
        return true;
    }
    const std::int16_t converted = TextToInt32(scaled, value);
    // Infinity has its own conversion code, so it can be told apart from other failures; for ids
    // that do not accept it, it falls through to the out-of-range error below.
    if (converted == kConversionInfinity && scaling.infinity == Infinity::minusOne) {
        value = -1;
        return true;
    }
    if (converted != 0) {
        result = outOfRange();
        return false;
    }
    return true;
}

// The answer tells whether the id belongs to a status mask, not whether the mask was accepted: a
// value out of range also answers true, with the error in `result`. The caller must stop on true
// in both cases.
bool CCommandExecutor::setStatusMask(std::int16_t id, std::int32_t value, StatusRecord& result) {
    MaskTarget target{};
    const auto maskOf = [id](std::int16_t first) {
        constexpr std::uint8_t parts[] = {kPartEnable, kPartPositive, kPartNegative};
        // The three ids of a register follow each other as enable, positive, negative: id 49 with
        // first 48 picks index 1, the positive part. `first` must be the lowest id of the group,
        // or the index leaves the table.
        return parts[id - first];
    };
    switch (id) {
    case 2:
        target = {kStandardEventRegister, kPartEnable};
        break;
    case 8:
        target = {kParallelPollRegister, kPartEnable};
        break;
    case 10:
        target = {kStatusByteRegister, kPartEnable};
        // In IEEE 488.2 the service request bit cannot enable itself, so it is cleared from the
        // mask instead of causing an error.
        value &= ~kRequestService;
        break;
    case 48:
    case 49:
    case 50:
        target = {kOperationRegister, maskOf(48)};
        break;
    case 53:
    case 54:
    case 55:
        target = {status_->sweepingRegister(), maskOf(53)};
        break;
    case 58:
    case 59:
    case 60:
        target = {kQuestionableRegister, maskOf(58)};
        break;
    case 63:
    case 64:
    case 65:
        target = {status_->extensionRegister(), maskOf(63)};
        break;
    case 68:
    case 69:
    case 70:
        target = {status_->traceRegister(), maskOf(68)};
        break;
    default:
        return false;
    }
    if (value < 0 || value > UINT16_MAX) {
        result = outOfRange();
    } else {
        // The mask goes out through sendStatusSetting and not into request(), unlike most settings
        // below.
        sendStatusSetting(target.registerNumber, target.part, static_cast<std::uint16_t>(value));
    }
    return true;
}

// MEASure:TIME is rounded to the nearest multiple of the shortest measure
// time; a device that has no shortest time yet (its limits are not set
// up) takes the value as it is rather than divide by 0.
links::CSerialPort* CCommandExecutor::serialChannel() const {
    // Answers null when the listener has no reader, so callers have to test the pointer before
    // use.
    const CSessionReaderBase* reader = listener_->GetReader();
    return reader != nullptr ? reader->GetSerialChannel() : nullptr;
}

void CCommandExecutor::setByteEscaping(std::uint32_t on, StatusRecord& result) {
    if (links::CSerialPort* port = serialChannel(); port != nullptr) {
        port->SetEscaping(on != 0 ? 1 : 0);
    } else {
        // Without a serial channel there is nothing to escape on, which is reported as a conflict.
        result = ScpiFailure(ScpiError::settingsConflict);
    }
}

void CCommandExecutor::setMeasureTime(std::int32_t value) {
    const auto shortest = static_cast<std::uint32_t>(device_->GetMinMeasureTime());
    auto time = static_cast<std::uint32_t>(value);
    if (shortest != 0) {
        // Adding half the step before the integer division rounds to the nearest multiple: with a
        // shortest time of 500, 1300 gives 1800 - 250 = 1550, divided to 3 and multiplied to 1500,
        // while 1200 gives 1000.
        time = (time + shortest / 2) / shortest * shortest;
    }
    request().SetMeasureTime(static_cast<std::int32_t>(time));
    request().SetAverageTime(1);
}

// A count of 9.9E37 is the count that means endless, the upper limit; the
// same number given as a number is refused.
void CCommandExecutor::setCount(std::int32_t value, std::int32_t endless,
                                std::int32_t (receiver::CParamRequest::*setter)(std::int16_t, bool),
                                StatusRecord& result) {
    // The -1 is what convertNumber leaves for infinity, so an id handled here needs
    // Infinity::minusOne in scalingOf.
    if (value == -1) {
        value = endless;
    } else if (!fits16(value, result)) {
        return;
    } else if (static_cast<std::int16_t>(value) == static_cast<std::int16_t>(endless)) {
        result = outOfRange();
        return;
    }
    (request().*setter)(static_cast<std::int16_t>(value), false);
}

// Status masks are dealt with first; the switch then covers the remaining ids, mostly by storing
// the value in the request that Commit applies later. A case that finds the value unusable fills
// `result` and queues nothing for it.
void CCommandExecutor::executeNumericSetting(std::int16_t id, std::uint16_t* suffixes, std::uint16_t position,
                                             std::int32_t value, char separator, StatusRecord& result) {
    if (setStatusMask(id, value, result)) {
        return;
    }
    receiver::CParamRequest& queued = request();
    // Both ';' and line feed end the unit, so anything but a comma marks the last parameter.
    const bool last = separator != ',';
    const auto as16 = [&](auto setter) {
        if (fits16(value, result)) {
            (queued.*setter)(static_cast<std::int16_t>(value));
        }
    };
    // The value arrives in tenths and the setter takes whole units; the division cuts toward zero,
    // so 5.7 arrives as 57 and is queued as 5. The 16-bit test applies to the tenths, so 4000
    // arrives as 40000 and is refused.
    const auto tenths16 = [&](auto setter) {
        if (fits16(value, result)) {
            (queued.*setter)(static_cast<std::int16_t>(static_cast<std::int16_t>(value) / 10));
        }
    };
    switch (id) {
    case 16: return as16(&receiver::CParamRequest::SetAudioBalance);
    case 17: return as16(&receiver::CParamRequest::SetAudioVolume);
    case 18: return as16(&receiver::CParamRequest::SetAudioRemoteMode);
    case 19:
        if (value < 0 || value > 100) {
            result = tooHighOrLow(value, 100);
        } else {
            // The volume arrives in hundredths and is reduced to three steps: 0 is 0, anything up
            // to 0.5 is 1, and 0.51 already is 2.
            queued.SetBeeper(static_cast<std::int16_t>(value == 0 ? 0 : value <= 50 ? 1 : 2));
        }
        return;
    case 22: queued.SetKeyboardLock(onOff(value)); return;
    case 24: queued.SetSpeaker(onOff(value)); return;
    case 30: return as16(&receiver::CParamRequest::SetLanPort);
    case 33: {
        const auto* rate = std::find(std::begin(kBaudRates), std::end(kBaudRates), value);
        if (rate == std::end(kBaudRates)) {
            result = outOfRange();
        } else {
            queued.SetSerialBaud(static_cast<std::int16_t>(rate - std::begin(kBaudRates)));
        }
        return;
    }
    case 34:
        if (value < 7 || value > 8) {
            result = tooHighOrLow(value, 8);
        } else {
            // Queued as an offset: 7 bits are 0, 8 bits are 1. The stop bits of id 40 are likewise
            // counted from 0.
            queued.SetSerialBits(static_cast<std::int16_t>(value - 7));
        }
        return;
    case 35: return setByteEscaping(static_cast<std::uint32_t>(value), result);
    case 39: return as16(&receiver::CParamRequest::SetPppPort);
    case 40:
        if (value < 1 || value > 2) {
            result = tooHighOrLow(value, 2);
        } else {
            queued.SetSerialStopBits(static_cast<std::int16_t>(value - 1));
        }
        return;
    case 80: queued.SetContinuous(onOff(value)); return;
    case 85: return setSuppressTable(position, static_cast<std::uint32_t>(value), last);
    case 88:
        // The unsigned cast makes a negative value very large, so one comparison refuses both
        // sides of 0..100.
        if (static_cast<std::uint32_t>(value) > 100) {
            result = outOfRange();
        } else {
            session_->SetTraceLimit(static_cast<std::uint16_t>(selector_), static_cast<std::uint16_t>(value));
        }
        return;
    case 91:
        // The index and the frequency arrive in separate calls, so index_ carries the first over
        // to the second. The separator is checked with the position, which refuses a unit that
        // stops after the index or continues after the frequency.
        if (position == 2 && !last) {
            index_ = static_cast<std::int16_t>(value);
        } else if (position == 3 && last) {
            queueSuppressEntry(static_cast<std::uint32_t>(value), static_cast<std::int16_t>(index_));
        } else {
            result = ScpiFailure(ScpiError::parameterNotAllowed);
        }
        return;
    case 93:
    case 94:
    case 95:
    case 96:
    case 97:
    case 98:
    case 99:
    case 100:
    case 101:
        // Checked against 65535 rather than with fits16, which would refuse ports above 32767.
        if (value < 0 || value > UINT16_MAX) {
            result = tooHighOrLow(value, UINT16_MAX);
            return;
        }
        return setUdpTracePort(id, position, value, separator, result);
    case 104: queued.SetTriggerTimer(static_cast<std::uint32_t>(value)); return;
    case 106:
        queued.SetMemoryRangeFrom(static_cast<std::int16_t>(selector_));
        // The value is a count that includes the first memory: selector_ 10 with a value of 5
        // gives the range 10 to 14.
        queued.SetMemoryRangeTo(static_cast<std::int16_t>(selector_ + value - 1));
        queued.SetMemoryCommand(3);
        return;
    case 111:
        if (position == 2 && last) {
            // The number is stored high byte first: 300 becomes 1 and 44. The bytes before index 3
            // are not touched here.
            memorySortCommand_[3] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) >> 8);
            memorySortCommand_[4] = static_cast<std::uint8_t>(value);
            queued.SetSortMemory(memorySortCommand_.data());
        } else {
            result = ScpiFailure(ScpiError::invalidSeparator);
        }
        return;
    case 119: {
        IlluminationSetting illumination;
        illumination.SetLevelThousandths(value);
        // The limits are kept in IlluminationSetting: a level still unset after the call was not
        // accepted.
        if (illumination.IsLevelUnset() != 0) {
            result = outOfRange();
        } else {
            queued.SetIllumination(illumination.GetLevel());
        }
        return;
    }
    case 120: {
        IlluminationSetting illumination;
        illumination.SetOffTimeSeconds(value);
        if (illumination.IsOffTimeUnset() != 0) {
            result = outOfRange();
        } else {
            queued.SetIlluminationOffTime(illumination.GetOffTime());
        }
        return;
    }
    // The setter's flag runs opposite to the number: 0 queues 1, anything else queues 0.
    case 121: queued.SetDisplayEnable(value == 0 ? 1 : 0); return;
    case 123:
    case 124:
        if (fits16(value, result)) {
            // The two ids share one setter and differ in the flag: 123 sets the lock and 124
            // clears it, with the number choosing the menu.
            queued.SetMenuLock(id == 123 ? 1 : 0, static_cast<std::int16_t>(value));
        }
        return;
    case 131: queued.SetBandwidth(value); return;
    case 132:
    case 142: queued.SetFrequency(static_cast<std::uint32_t>(value)); return;
    case 133: queued.SetFrequencyStep(static_cast<std::uint32_t>(value)); return;
    case 135: queued.SetAfc(onOff(value)); return;
    case 136: queued.SetFscanStart(static_cast<std::uint32_t>(value)); return;
    case 137: queued.SetFscanStop(static_cast<std::uint32_t>(value)); return;
    case 139: queued.SetSpan(value); return;
    case 140: queued.SetDscanStart(static_cast<std::uint32_t>(value)); return;
    case 141: queued.SetDscanStop(static_cast<std::uint32_t>(value)); return;
    case 143: queued.SetDscanCenter(static_cast<std::uint32_t>(value)); return;
    case 144: queued.SetDscanSpan(static_cast<std::uint32_t>(value)); return;
    case 145: queued.SetDscanResolutionAuto(onOff(value)); return;
    case 147: queued.SetDscanFirstChannel(onOff(value)); return;
    case 149:
    // These commands take a number in place of a keyword, so it is handed on as an enumeration
    // value of group 0. ExecuteSetting checks the suffixes itself and therefore needs the
    // untouched copy.
    case 110: return ExecuteSetting(id, suffixes, position, 0, static_cast<std::uint32_t>(value), 0, separator, result);
    case 154: return as16(&receiver::CParamRequest::SetMgcLevel);
    case 155: return as16(&receiver::CParamRequest::SetMgcStep);
    case 159: return setCount(value, device_->GetMaxFscanCount(), &receiver::CParamRequest::SetFscanCount, result);
    case 161:
    case 170:
        if (fits16(value, result)) {
            (queued.*(id == 161 ? &receiver::CParamRequest::SetFscanDwell : &receiver::CParamRequest::SetMscanDwell))(
                static_cast<std::int16_t>(value), value == -1);
        }
        return;
    case 162: queued.SetFscanStep(static_cast<std::uint32_t>(value)); return;
    case 163: return as16(&receiver::CParamRequest::SetFscanHoldTime);
    case 168: return setCount(value, device_->GetMaxMscanCount(), &receiver::CParamRequest::SetMscanCount, result);
    case 171: return as16(&receiver::CParamRequest::SetMscanHoldTime);
    case 178: return as16(&receiver::CParamRequest::SetDscanRefLevel);
    case 179: return as16(&receiver::CParamRequest::SetRangeStep);
    case 180:
        // Parameter positions start at 1 and the list at 0, so the first frequency goes to index
        // 0.
        queued.SetListFrequencies(static_cast<std::uint32_t>(value), static_cast<std::int16_t>(position - 1));
        return;
    case 182: return setCount(value, device_->GetMaxDscanCount(), &receiver::CParamRequest::SetDscanCount, result);
    case 185: queued.SetAttenuator(onOff(value)); return;
    case 186: queued.SetAttenuator(value == 0 ? 0 : 2); return;
    case 199: queued.SetSquelchState(onOff(value)); return;
    case 200: return tenths16(&receiver::CParamRequest::SetSquelchThreshold);
    case 201: return tenths16(&receiver::CParamRequest::SetSquelchStep);
    case 203: queued.SetToneState(onOff(value)); return;
    case 205: return tenths16(&receiver::CParamRequest::SetToneThreshold);
    case 206: return tenths16(&receiver::CParamRequest::SetToneStep);
    case 207: return ExecuteSetting(id, suffixes, position, 0, static_cast<std::uint32_t>(value), 0, separator, result);
    case 208: return as16(&receiver::CParamRequest::SetAuxByte);
    case 223:
        // Zero does not go through the rounding of setMeasureTime; it selects an average type
        // instead.
        if (value == 0) {
            queued.SetIfpanAverageType(3);
            return;
        }
        return setMeasureTime(value);
    case 233: return setMeasureTime(value);
    case kMemoryContents: return executeMemoryContentsNumber(position, value, separator, result);
    default:
        result = ScpiFailure(ScpiError::headerSeparator);
        return;
    }
}

// TRACe[:DATA] SSTART|SSTOP,f1,f2,...: the frequencies fill the table from
// index 0; after the last one the rest of the table is cleared.
void CCommandExecutor::setSuppressTable(std::uint16_t position, std::uint32_t frequency, bool last) {
    if (selector_ != kSuppressStartTrace && selector_ != kSuppressStopTrace) {
        return;
    }
    // Position 1 holds the trace name, so the first frequency, at position 2, lands at index 0.
    const auto index = static_cast<std::int16_t>(position - 2);
    queueSuppressEntry(frequency, index);
    if (last) {
        // Clears what an earlier, longer table may have left: if the last frequency went to index
        // 2, entries 3 up to kSuppressEntries - 1 become 0.
        for (std::int16_t rest = static_cast<std::int16_t>(index + 1); rest < kSuppressEntries; ++rest) {
            queueSuppressEntry(0, rest);
        }
    }
}

void CCommandExecutor::queueSuppressEntry(std::uint32_t frequency, std::int16_t index) {
    // Any selector other than the start trace writes to the stop table; setSuppressTable filters
    // the selector before it calls here.
    if (selector_ == kSuppressStartTrace) {
        request().SetSuppressStart(frequency, index);
    } else {
        request().SetSuppressStop(frequency, index);
    }
}

// Queries that take a number see the settings made before them in the
// same message.
void CCommandExecutor::executeNumericQuery(std::int16_t id, std::int32_t value, StatusRecord& result) {
    switch (id) {
    case 123:
    case 124:
    case 91:
    case 92:
        break;
    default:
        result = ScpiFailure(ScpiError::numericDataNotAllowed);
        return;
    }
    // The queued settings have to be applied before the device is read, or the answer would show
    // the state before them. If one of them fails, its error takes the place of the answer.
    result = Commit();
    if (result.errorIndex != 0) {
        return;
    }
    if (id == 92) {
        answerUdpDestination(value, result);
        return;
    }
    if (id == 91) {
        const auto index = static_cast<std::int16_t>(value);
        const std::uint32_t frequency = selector_ == kSuppressStartTrace ? device_->GetSuppressStart(index, &result)
                                                                         : device_->GetSuppressStop(index, &result);
        // The device reports a bad index through `result`; no response is sent then.
        if (result.errorIndex == 0) {
            std::snprintf(response_.data(), response_.size(), "%lu", static_cast<unsigned long>(frequency));
            respond(response_.data());
        }
        return;
    }
    const bool locked = device_->GetMenuLockState(static_cast<std::int16_t>(value), nullptr) != 0;
    // Id 124 asks the opposite question, so the same lock state is answered inverted.
    RespondFlag(id == 123 ? locked : !locked);
}

}  // namespace remote
