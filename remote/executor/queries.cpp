// Units without parameter: the events, which act at once or are queued in
// the request, and the queries of the status system and of the numeric
// settings, which commit the request first so that they see the settings
// made before them in the same message.

#include <cstdio>
#include <cstring>

#include "receiver/device/device.h"
#include "receiver/request/param_request.h"
#include "remote/executor/command_executor.h"
#include "remote/executor/executor_errors.h"
#include "remote/listener/default_listener.h"
#include "remote/responses/illumination_setting.h"
#include "remote/session/remote_session.h"
#include "remote/status/scpi_status.h"
#include "remote/status/status_signals.h"

namespace remote {

namespace {

using receiver::CDevice;
using receiver::StatusRecord;

constexpr std::int16_t kMissingParameter = -1;  // a header whose command needs a parameter (65535)
// Used both as the second and the third field of the StatusUpdate sent for id 6.
constexpr std::uint16_t kOperationComplete = 0x01;

// A status-register query: the register (a fixed number, or -1 for the
// added SWEeping, EXTension and TRACe registers, looked up) and its part.
struct RegisterQuery {
    // First of five consecutive ids, one for each entry of kRegisterParts; the distance of an id
    // from firstId selects the part.
    std::int16_t firstId;
    std::int32_t registerNumber;  // -7 SWEeping, -8 TRACe, -9 EXTension
};

// These three numbers are placeholders, which answerStatusQuery replaces with the number the
// status system gives. They must not reach queryRegister, whose cast to eight bits would turn -7
// into 249.
constexpr std::int32_t kSweeping = -7;
constexpr std::int32_t kTrace = -8;
constexpr std::int32_t kExtension = -9;

// The five parts of STATus:<register>: EVENt, CONDition, ENABle,
// PTRansition, NTRansition, in the order of their command ids.
constexpr std::uint8_t kRegisterParts[] = {kPartEvent, kPartCondition, kPartEnable, kPartPositive, kPartNegative};

// Each row covers firstId to firstId + 4, so the rows must stay at least five ids apart: 46 to 50,
// 51 to 55 and so on up to 70.
constexpr RegisterQuery kRegisterQueries[] = {
    {46, kOperationRegister}, {51, kSweeping}, {56, kQuestionableRegister}, {61, kExtension}, {66, kTrace},
};

// The text of one numeric setting's query.
struct SettingQuery {
    std::int16_t id;
    // A plain function pointer, so the lambdas in the table must not capture anything. The buffer
    // comes without its size; whatever a row writes has to fit the response buffer.
    void (*text)(const CDevice& device, char* buffer);
};

void unsignedText(std::uint32_t value, char* buffer) {
    // The cast matches the argument to %lu, since std::uint32_t need not be unsigned long.
    std::sprintf(buffer, "%lu", static_cast<unsigned long>(value));
}
void signedText(std::int32_t value, char* buffer) { std::sprintf(buffer, "%d", static_cast<int>(value)); }
void flagText(std::int32_t value, char* buffer) { std::strcpy(buffer, value != 0 ? "1" : "0"); }
// Milliseconds as seconds: 250 gives 0.250.
void millisecondsText(std::int32_t value, char* buffer) {
    // The fraction is padded to three digits, so 5 gives 0.005 and not 0.5. Both parts pass
    // through short, which holds whole seconds up to 32767.
    std::sprintf(buffer, "%hd.%03hd", static_cast<short>(value / 1000), static_cast<short>(value % 1000));
}

// Indexed by the code GetSerialBaud returns: code 6 gives 9600. The order is therefore part of the
// meaning and must follow the device's codes.
constexpr const char* kBaudTexts[] = {"150",  "300",   "600",   "1200",  "2400",  "4800",
                                      "9600", "19200", "38400", "57600", "115200"};
constexpr const char* kBeeperTexts[] = {"0.0", "0.5", "1.0"};

// N is deduced from the array, so the range check follows the table when entries are added. A code
// outside it gives an empty text instead of reading past the end.
template <std::size_t N>
void tableText(const char* const (&texts)[N], std::int32_t code, char* buffer) {
    std::strcpy(buffer, code >= 0 && static_cast<std::size_t>(code) < N ? texts[code] : "");
}

// Builds a table row from an id and the name of a CDevice getter without arguments. The cast lets
// getters of other integer types share unsignedText.
#define UNSIGNED_QUERY(Id, Getter) \
    {Id, [](const CDevice& device, char* buffer) { unsignedText(static_cast<std::uint32_t>(device.Getter()), buffer); }}
#define SIGNED_QUERY(Id, Getter) {Id, [](const CDevice& device, char* buffer) { signedText(device.Getter(), buffer); }}
#define FLAG_QUERY(Id, Getter) {Id, [](const CDevice& device, char* buffer) { flagText(device.Getter(), buffer); }}

// Searched from the top by answerSettingQuery, so an id may stand here only once. Ids that
// answerStatusQuery or the switch in answerSettingQuery handles never get this far, and a row for
// them would have no effect.
const SettingQuery kSettingQueries[] = {
    {16,
     [](const CDevice& device, char* buffer) {
         const std::int32_t balance = device.GetAudioBalance();
         // The sign is written apart from the digits because the whole part is a fixed 0, which
         // cannot carry it: -5 gives -0.05.
         std::sprintf(buffer, "%s0.%02d", balance < 0 ? "-" : "", static_cast<int>((balance < 0 ? -balance : balance) % 100));
     }},
    {17,
     [](const CDevice& device, char* buffer) {
         const std::int32_t volume = device.GetAudioVolume();
         // Volume is counted in hundredths: 5 gives 0.05 and 100 gives 1.00.
         std::sprintf(buffer, "%hd.%02hd", static_cast<short>(volume / 100), static_cast<short>(volume % 100));
     }},
    SIGNED_QUERY(18, GetAudioRemoteMode),
    {19, [](const CDevice& device, char* buffer) { tableText(kBeeperTexts, device.GetBeeper(), buffer); }},
    FLAG_QUERY(22, GetKeyboardLock),
    FLAG_QUERY(24, GetSpeaker),
    SIGNED_QUERY(30, GetLanPort),
    {33, [](const CDevice& device, char* buffer) { tableText(kBaudTexts, device.GetSerialBaud(), buffer); }},
    {34, [](const CDevice& device, char* buffer) { std::strcpy(buffer, device.GetSerialBits() != 0 ? "8" : "7"); }},
    SIGNED_QUERY(39, GetPppPort),
    {40, [](const CDevice& device, char* buffer) { std::strcpy(buffer, device.GetSerialStopBits() != 0 ? "2" : "1"); }},
    FLAG_QUERY(80, GetContinuous),
    {104,
     [](const CDevice& device, char* buffer) {
         const std::uint32_t timer = device.GetTriggerTimer();
         // Counted in millionths, with the fraction padded to six digits: 2000050 gives 2.000050.
         std::sprintf(buffer, "%u.%06u", timer / 1000000, timer % 1000000);
     }},
    {119,
     [](const CDevice& device, char* buffer) {
         IlluminationSetting illumination;
         illumination.SetLevel(static_cast<std::int16_t>(device.GetIllumination()));
         // The text is copied while the local IlluminationSetting still exists, so the answer does
         // not depend on its lifetime.
         std::strcpy(buffer, illumination.LevelText());
     }},
    {120,
     [](const CDevice& device, char* buffer) {
         IlluminationSetting illumination;
         std::strcpy(buffer, illumination.OffTimeTextOf(static_cast<std::int16_t>(device.GetIlluminationOffTime())));
     }},
    {123, [](const CDevice& device, char* buffer) { flagText(device.GetMenuLockState(0, nullptr), buffer); }},
    {124, [](const CDevice& device, char* buffer) { flagText(device.GetMenuLockState(0, nullptr) == 0, buffer); }},
    SIGNED_QUERY(131, GetBandwidth),
    UNSIGNED_QUERY(132, GetFrequency),
    UNSIGNED_QUERY(133, GetFrequencyStep),
    FLAG_QUERY(135, GetAfc),
    UNSIGNED_QUERY(136, GetFscanStart),
    UNSIGNED_QUERY(137, GetFscanStop),
    UNSIGNED_QUERY(139, GetSpan),
    UNSIGNED_QUERY(140, GetDscanStart),
    UNSIGNED_QUERY(141, GetDscanStop),
    UNSIGNED_QUERY(142, GetFrequency),
    UNSIGNED_QUERY(143, GetDscanCenter),
    UNSIGNED_QUERY(144, GetDscanSpan),
    FLAG_QUERY(145, GetDscanResolutionAuto),
    FLAG_QUERY(147, GetDscanFirstChannel),
    SIGNED_QUERY(154, GetMgcLevel),
    SIGNED_QUERY(155, GetMgcStep),
    UNSIGNED_QUERY(162, GetFscanStep),
    {163, [](const CDevice& device, char* buffer) { millisecondsText(device.GetFscanHoldTime(), buffer); }},
    {171, [](const CDevice& device, char* buffer) { millisecondsText(device.GetMscanHoldTime(), buffer); }},
    SIGNED_QUERY(178, GetDscanRefLevel),
    SIGNED_QUERY(179, GetRangeStep),
    {181, [](const CDevice& device, char* buffer) { unsignedText(device.GetListCount(), buffer); }},
    FLAG_QUERY(185, GetAttenuatorActive),
    {186, [](const CDevice& device, char* buffer) { flagText(device.GetAttenuator() == 2, buffer); }},
    FLAG_QUERY(199, GetSquelchState),
    SIGNED_QUERY(200, GetSquelchThreshold),
    SIGNED_QUERY(201, GetSquelchStep),
    FLAG_QUERY(203, GetToneState),
    SIGNED_QUERY(205, GetToneThreshold),
    SIGNED_QUERY(206, GetToneStep),
};

#undef UNSIGNED_QUERY
#undef SIGNED_QUERY
#undef FLAG_QUERY

}  // namespace

// Every failure is reported through result. The order of the checks decides which error the client
// sees: a bad suffix comes before a missing parameter, and both come before anything is queued,
// committed or answered.
void CCommandExecutor::ExecuteQuery(std::int16_t id, std::uint16_t* suffixes, std::uint8_t isQuery,
                                    StatusRecord& result) {
    const std::uint16_t suffix = CheckSuffix(suffixes, id, result);
    if (result.errorIndex != 0) {
        return;
    }
    if (id == kMissingParameter) {
        result = ScpiFailure(ScpiError::missingParameter);
        return;
    }
    // Events leave here without the general commit, so the settings they queue stay in the request
    // along with those queued before them. Ids 78, 79 and 82 commit for themselves.
    if (isQuery == 0) {
        if (!executeEvent(id, result)) {
            result = ScpiFailure(ScpiError::undefinedHeader);
        }
        return;
    }
    // A failed commit ends the query with the commit's own error; no answer is written from
    // settings that were not accepted.
    result = Commit();
    if (result.errorIndex != 0) {
        return;
    }
    // The status queries are tried first and the settings only if the id is not among them. Both
    // return whether they know the id, so commandError stands for an unknown id alone.
    if (!answerStatusQuery(id) && !answerSettingQuery(id, suffix, result)) {
        result = ScpiFailure(ScpiError::commandError);
    }
}

// The return value says whether the id is known, not whether the event succeeded. Failures go into
// result, and the caller replaces result with undefinedHeader only on false.
bool CCommandExecutor::executeEvent(std::int16_t id, StatusRecord& result) {
    receiver::CParamRequest& queued = request();
    switch (id) {
    case 1:
        sendStatusMessage(receiver::NewMessage<StatusMessage>(SIG_STATUS_CLEAR));
        return true;
    case 6: {
        const StatusUpdate complete{kStandardEventRegister, kOperationComplete, kOperationComplete, 1};
        sendStatusMessage(receiver::NewMessage<StatusUpdateMessage>(complete));
        return true;
    }
    case 9:
        // Only the device reset waits in the request. The session's formats, the register format
        // of the status system and the trace limits change at once.
        queued.SetReset(1);
        formats_ = FormatSettings{};
        status_->SetRegisterFormat(formats_.statusRegister);
        for (std::uint16_t trace = 0; trace < kTraceCount; ++trace) {
            session_->SetTraceLimit(trace, 50);
        }
        return true;
    // Accepted without any action; returning true keeps it from being reported as an undefined
    // header.
    case 13:
        return true;
    case 45:
        sendStatusMessage(receiver::NewMessage<StatusMessage>(SIG_STATUS_PRESET));
        return true;
    case 78:
    case 79:
    case 82:
        // Settings queued earlier in the message are committed first, and after a failure nothing
        // is started or aborted. True is returned even then, so that the commit's error reaches
        // the client.
        result = Commit();
        if (result.errorIndex == 0) {
            if (id == 82) {
                // request() is called again instead of using queued, which was obtained before the
                // commit.
                request().SetAbort();
            } else {
                request().SetInitiate(id == 78 ? 0 : 1);
            }
        }
        return true;
    case 123:
    case 124:
        queued.SetMenuLock(id == 123 ? 1 : 0, 0);
        return true;
    case 127: queued.SetDisplayInverse(0); return true;
    case 164:
    case 165: queued.SetSuppressCommand(id == 164 ? 0 : 1); return true;
    case 190: queued.SetAntennaNumber(0); return true;
    case 196: queued.SetDeleteAllPaths(); return true;
    case 221: queued.SetIfpanAverageType(static_cast<std::int16_t>(device_->GetIfpanAverageType())); return true;
    // Ids 224, 225 and 226 map to 2, 0 and 1, so the value cannot be derived from the id by a
    // subtraction.
    case 224: queued.SetIfpanMarkerSearch(2); return true;
    case 225: queued.SetIfpanMarkerSearch(0); return true;
    case 226: queued.SetIfpanMarkerSearch(1); return true;
    case 227: queued.SetDscanAverageType(static_cast<std::int16_t>(device_->GetDscanAverageType())); return true;
    case 229:
    case 230: queued.SetDscanMarkerSearch(id == 229 ? 0 : 1); return true;
    default:
        return false;
    }
}

// True means that the id was recognised and its query sent on or answered; there is no result to
// carry an error.
bool CCommandExecutor::answerStatusQuery(std::int16_t id) {
    switch (id) {
    case 2: queryRegister(kStandardEventRegister, kPartEnable); return true;
    case 3: queryRegister(kStandardEventRegister, kPartEvent); return true;
    case 5: sendStatusMessage(receiver::NewMessage<StatusMessage>(SIG_STATUS_IST_QUERY)); return true;
    // The fixed answer goes out only after the commit in ExecuteQuery has succeeded.
    case 6: respond("1"); return true;
    case 8: queryRegister(kParallelPollRegister, kPartEnable); return true;
    case 10: queryRegister(kStatusByteRegister, kPartEnable); return true;
    case 11: queryRegister(kStatusByteRegister, kPartEvent); return true;
    case 20:
    case 44: sendStatusMessage(receiver::NewMessage<StatusMessage>(SIG_STATUS_ERROR_QUERY)); return true;
    default:
        break;
    }
    for (const RegisterQuery& query : kRegisterQueries) {
        if (id < query.firstId || id >= query.firstId + 5) {
            continue;
        }
        std::int32_t number = query.registerNumber;
        if (number == kSweeping) number = status_->sweepingRegister();
        if (number == kTrace) number = status_->traceRegister();
        if (number == kExtension) number = status_->extensionRegister();
        // For id 53 the row starting at 51 matches and 53 - 51 = 2 selects kPartEnable of the
        // SWEeping register.
        queryRegister(number, kRegisterParts[id - query.firstId]);
        return true;
    }
    return false;
}

// Only sends the query to the status system as a message; nothing is written to the response
// buffer here.
void CCommandExecutor::queryRegister(std::int32_t registerNumber, std::uint8_t part) {
    sendStatusMessage(receiver::NewMessage<StatusQueryMessage>(static_cast<std::uint8_t>(registerNumber), part));
}

bool CCommandExecutor::answerSettingQuery(std::int16_t id, std::uint16_t suffix, StatusRecord& result) {
    char* const text = response_.data();
    switch (id) {
    case 149:
        RespondFlag(listener_->Concurrent());
        return true;
    case 158: {
        // The values are left in the response buffer and only their length is returned. Zero means
        // there is nothing to send, which is reported as a settings conflict instead of an empty
        // answer.
        const std::size_t length = FormatMeasuredValues(kAllMeasurementFunctions);
        if (length == 0) {
            result = ScpiFailure(ScpiError::settingsConflict);
        } else {
            session_->Respond(text, length);
        }
        return true;
    }
    case 180:
        answerListFrequencies(result);
        return true;
    case 207:
        if (suffix > kAuxiliaryBitCount) {
            result = ScpiFailure(ScpiError::suffixOutOfRange);
        } else {
            // Suffixes count from 1 and bits from 0. With an auxiliary byte of 5, suffix 3 shifts
            // by 2 and gives 1, while suffix 2 gives 0.
            signedText((device_->GetAuxByte() >> (suffix - 1)) & 1, text);
            respond(text);
        }
        return true;
    case 208:
        FormatStatusValue(text, static_cast<std::uint32_t>(device_->GetAuxByte()));
        respond(text);
        return true;
    default:
        break;
    }
    for (const SettingQuery& query : kSettingQueries) {
        if (query.id == id) {
            query.text(*device_, text);
            respond(text);
            return true;
        }
    }
    return false;
}

// The list grows item by item in the response, so its length is not
// bounded by the response buffer; a failed read ends it there.
void CCommandExecutor::answerListFrequencies(StatusRecord& result) {
    char* const text = response_.data();
    text[0] = '\0';
    // Starts the answer with an empty text, to which the loop appends each item; an empty list is
    // thus still answered.
    respond(text);
    for (std::int16_t index = 0; index < static_cast<std::int16_t>(device_->GetListCount()); ++index) {
        // The check below relies on result being free of errors on entry, which the successful
        // commit in ExecuteQuery provides.
        const std::uint32_t frequency = device_->GetListFrequency(index, &result);
        if (result.errorIndex != 0) {
            return;
        }
        // The buffer is reused for each item, as the items before it have already been passed to
        // respond. The separator precedes every item but the first, so none trails at the end.
        std::sprintf(text, "%s%lu", index > 0 ? ", " : "", static_cast<unsigned long>(frequency));
        respond(text, true);
    }
}

}  // namespace remote
