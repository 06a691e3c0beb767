// Character data for the numeric settings: MINimum and MAXimum set a
// parameter to its limit, DOWN and UP step it, INFinity sets the endless
// count or dwell time, ON and OFF switch, and the FORMat settings choose
// how answers are written.

#include <cstdint>

#include "receiver/device/device.h"
#include "receiver/request/param_request.h"
#include "remote/executor/command_executor.h"
#include "remote/executor/executor_errors.h"
#include "remote/language/function_names.h"
#include "remote/listener/default_listener.h"
#include "remote/session/remote_session.h"
#include "remote/session/session_reader.h"
#include "remote/status/scpi_status.h"

namespace remote {

namespace {

using receiver::CDevice;
using receiver::CParamRequest;
using receiver::StatusRecord;

// The groups of the limit and step keywords.
constexpr std::uint8_t kMinimum = 0;
// These values are also positions in the counts array of executeCount, so renumbering a group
// means reordering that array.
constexpr std::uint8_t kMaximum = 1;
constexpr std::uint8_t kDown = 2;
constexpr std::uint8_t kUp = 3;
constexpr std::uint8_t kInfinity = 4;

// The ids handled by executeTrace. The data and value ids accept only the two suppress tables as
// their trace, the feed and limit ids only the other traces.
constexpr std::int16_t kTraceData = 85;
constexpr std::int16_t kTraceFeed = 87;
constexpr std::int16_t kTraceLimit = 88;
constexpr std::int16_t kTraceValue = 91;

// MEASure:TIME's own keywords, by value.
constexpr std::uint32_t kMeasureTimeMaximum = 1;
// A value that is neither of these two is taken as the minimum.
constexpr std::uint32_t kMeasureTimeDefault = 2;

// Deduces the setter's own argument type and narrows the 64-bit value to it, so that one table
// column can hold setters of different widths.
template <typename Argument>
void callWith(CParamRequest& request, std::int32_t (CParamRequest::*setter)(Argument), std::int64_t value) {
    (request.*setter)(static_cast<Argument>(value));
}

// A setting with limits, and for some a step: the current value and the
// step that DOWN and UP move it by.
struct LimitRow {
    std::int16_t id;
    // The limits are functions and not stored numbers, so they are asked of the device when the
    // command runs.
    std::int64_t (*lowest)(const CDevice&);
    std::int64_t (*highest)(const CDevice&);
    void (*set)(CParamRequest&, std::int64_t);
    // Null, together with step, for a setting that DOWN and UP cannot move. Only this pointer is
    // tested, so a row must give both or neither.
    std::int64_t (*current)(const CDevice&);
    std::int64_t (*step)(const CDevice&);
};

// Fills two neighbouring columns, lowest and then highest. Both have the same type, so the
// compiler would not notice if they were exchanged.
#define LIMIT_GETTERS(Name)                                                  \
    [](const CDevice& device) -> std::int64_t { return device.GetMin##Name(); }, \
        [](const CDevice& device) -> std::int64_t { return device.GetMax##Name(); }
// For settings whose range does not come from the device; the lambdas ignore their argument.
#define FIXED_LIMITS(Lowest, Highest)                                   \
    [](const CDevice&) -> std::int64_t { return Lowest; }, [](const CDevice&) -> std::int64_t { return Highest; }
// The lambda captures nothing, which is what lets it convert to the plain function pointer of the
// row.
#define SETTER(Name) \
    [](CParamRequest& request, std::int64_t value) { callWith(request, &CParamRequest::Set##Name, value); }
// Fills current and step, in that order, for rows whose DOWN and UP add or subtract a step size
// held by the device.
#define STEPPING(Current, Step)                                                       \
    [](const CDevice& device) -> std::int64_t { return device.Get##Current(); }, \
        [](const CDevice& device) -> std::int64_t { return device.Get##Step(); }

// The id decides which row is used, and the first match wins, so ids must stay unique. Row 142
// shares the frequency's limits and setter with 132 but has no step, so it refuses DOWN and UP.
// Row 139 has no step either, yet it can be stepped, because executeLimit moves the span by its
// index.
const LimitRow kLimitRows[] = {
    {16, LIMIT_GETTERS(AudioBalance), SETTER(AudioBalance), nullptr, nullptr},
    {17, LIMIT_GETTERS(AudioVolume), SETTER(AudioVolume), nullptr, nullptr},
    {19, LIMIT_GETTERS(Beeper), SETTER(Beeper), nullptr, nullptr},
    {30, LIMIT_GETTERS(LanPort), SETTER(LanPort), nullptr, nullptr},
    {33, FIXED_LIMITS(0, 10), SETTER(SerialBaud), nullptr, nullptr},
    {39, LIMIT_GETTERS(PppPort), SETTER(PppPort), nullptr, nullptr},
    {104, LIMIT_GETTERS(TriggerTimer), SETTER(TriggerTimer), nullptr, nullptr},
    {119, FIXED_LIMITS(0, 6), SETTER(Illumination), nullptr, nullptr},
    {131, LIMIT_GETTERS(BandwidthIndex), SETTER(BandwidthIndex), nullptr, nullptr},
    {132, LIMIT_GETTERS(Frequency), SETTER(Frequency), STEPPING(Frequency, FrequencyStep)},
    {133, LIMIT_GETTERS(FrequencyStep), SETTER(FrequencyStep), nullptr, nullptr},
    {136, LIMIT_GETTERS(FscanStart), SETTER(FscanStart), nullptr, nullptr},
    {137, LIMIT_GETTERS(FscanStop), SETTER(FscanStop), nullptr, nullptr},
    {139, LIMIT_GETTERS(Span), SETTER(Span), nullptr, nullptr},
    {140, LIMIT_GETTERS(DscanStart), SETTER(DscanStart), nullptr, nullptr},
    {141, LIMIT_GETTERS(DscanStop), SETTER(DscanStop), nullptr, nullptr},
    {142, LIMIT_GETTERS(Frequency), SETTER(Frequency), nullptr, nullptr},
    {143, LIMIT_GETTERS(DscanCenter), SETTER(DscanCenter), nullptr, nullptr},
    {144, LIMIT_GETTERS(DscanSpan), SETTER(DscanSpan), nullptr, nullptr},
    {154, LIMIT_GETTERS(MgcLevel), SETTER(MgcLevel), STEPPING(MgcLevel, MgcStep)},
    {155, LIMIT_GETTERS(MgcStep), SETTER(MgcStep), nullptr, nullptr},
    {162, LIMIT_GETTERS(FscanStep), SETTER(FscanStep), nullptr, nullptr},
    {163, LIMIT_GETTERS(FscanHoldTime), SETTER(FscanHoldTime), nullptr, nullptr},
    {171, LIMIT_GETTERS(MscanHoldTime), SETTER(MscanHoldTime), nullptr, nullptr},
    {178, LIMIT_GETTERS(DscanRefLevel), SETTER(DscanRefLevel), STEPPING(DscanRefLevel, RangeStep)},
    {179, LIMIT_GETTERS(RangeStep), SETTER(RangeStep), nullptr, nullptr},
    {200, LIMIT_GETTERS(SquelchThreshold), SETTER(SquelchThreshold), STEPPING(SquelchThreshold, SquelchStep)},
    {201, LIMIT_GETTERS(SquelchStep), SETTER(SquelchStep), nullptr, nullptr},
    {205, LIMIT_GETTERS(ToneThreshold), SETTER(ToneThreshold), STEPPING(ToneThreshold, ToneStep)},
    {206, LIMIT_GETTERS(ToneStep), SETTER(ToneStep), nullptr, nullptr},
};

#undef LIMIT_GETTERS
#undef FIXED_LIMITS
#undef SETTER
#undef STEPPING

// The scan counts: MAXimum is the highest finite count, INFinity the
// count that means endless.
struct CountRow {
    std::int16_t id;
    std::int64_t (*lowest)(const CDevice&);
    // The top value of the device's range is reserved as the endless mark, so the highest finite
    // count lies one below it.
    std::int64_t (*endless)(const CDevice&);
    // The flag is passed as false for counts, even for INFinity, because the number itself says
    // endless.
    std::int32_t (CParamRequest::*set)(std::int16_t, bool);
};

// The device's maximum getters fill the endless column, not a column of highest finite counts.
const CountRow kCountRows[] = {
    {159, [](const CDevice& device) -> std::int64_t { return device.GetMinFscanCount(); },
     [](const CDevice& device) -> std::int64_t { return device.GetMaxFscanCount(); }, &CParamRequest::SetFscanCount},
    {168, [](const CDevice& device) -> std::int64_t { return device.GetMinMscanCount(); },
     [](const CDevice& device) -> std::int64_t { return device.GetMaxMscanCount(); }, &CParamRequest::SetMscanCount},
    {182, [](const CDevice& device) -> std::int64_t { return device.GetMinDscanCount(); },
     [](const CDevice& device) -> std::int64_t { return device.GetMaxDscanCount(); }, &CParamRequest::SetDscanCount},
};

// The dwell times: INFinity keeps the dwell's infinite mark.
struct DwellRow {
    std::int16_t id;
    std::int64_t (*lowest)(const CDevice&);
    // Unlike a count's maximum, this is an ordinary value that MAXimum sets as it is.
    std::int64_t (*highest)(const CDevice&);
    // The flag marks an infinite dwell; the number passed with it is then 0.
    std::int32_t (CParamRequest::*set)(std::int16_t, bool);
};

const DwellRow kDwellRows[] = {
    {161, [](const CDevice& device) -> std::int64_t { return device.GetMinFscanDwell(); },
     [](const CDevice& device) -> std::int64_t { return device.GetMaxFscanDwell(); }, &CParamRequest::SetFscanDwell},
    {170, [](const CDevice& device) -> std::int64_t { return device.GetMinMscanDwell(); },
     [](const CDevice& device) -> std::int64_t { return device.GetMaxMscanDwell(); }, &CParamRequest::SetMscanDwell},
};

// The array size is deduced, so a table can grow without a change here. A null answer means that
// the id belongs to another table or handler.
template <typename Row, std::size_t N>
const Row* findRow(const Row (&rows)[N], std::int16_t id) {
    for (const Row& row : rows) {
        if (row.id == id) {
            return &row;
        }
    }
    return nullptr;
}

StatusRecord invalidCharacterData() { return ScpiFailure(ScpiError::invalidCharacterData); }

// The off-time codes of DISPlay:BRIGhtness:DWELl.
constexpr std::int16_t kOffTimeNever = 0;
// Code 0 stands for never, so the shortest real off time starts at 1.
constexpr std::int16_t kOffTimeShortest = 1;

}  // namespace

// Offers the setting to one handler after another until one claims the id. A handler answers true
// for an id of its own even when it refuses the keyword, and then leaves the error in result;
// false means only that the id is not its own. A new handler must keep to this, or its error would
// be replaced by the one at the end.
void CCommandExecutor::ExecuteSetting(std::int16_t id, std::uint16_t* suffixes, std::uint16_t position,
                                      std::uint8_t group, std::uint32_t value, std::uint8_t isQuery, char separator,
                                      StatusRecord& result) {
    // The suffix is checked before any handler runs, so a wrong one changes no setting.
    const std::uint16_t suffix = CheckSuffix(suffixes, id, result);
    if (result.errorIndex != 0) {
        return;
    }
    if (isQuery == 0 && (executeLimit(id, group, result) || executeCount(id, group, result) ||
                         executeMeasureTime(id, value) || executeOnOff(id, suffix, value, result) ||
                         executeFormat(id, value) || executeTrace(id, position, group, value, separator, result) ||
                         executeMemorySetting(id, position, group, value, separator, result))) {
        return;
    }
    // Reached by queries, which skip the handlers altogether, and by ids that no handler claims.
    result = ScpiFailure(ScpiError::headerSeparator);
}

// Limits and span steps are only queued in the request here, while a step of a stored value is
// committed at once.
bool CCommandExecutor::executeLimit(std::int16_t id, std::uint8_t group, StatusRecord& result) {
    const LimitRow* row = findRow(kLimitRows, id);
    if (row == nullptr) {
        return false;
    }
    receiver::CParamRequest& queued = request();
    switch (group) {
    case kMinimum:
        row->set(queued, row->lowest(*device_));
        return true;
    case kMaximum:
        row->set(queued, row->highest(*device_));
        return true;
    case kDown:
    case kUp:
        // The span moves to the neighbouring index and not by a fixed amount. This must stay ahead
        // of the test for a missing current value, since row 139 has none and would be refused.
        if (id == 139) {
            queued.SetSpanIndex(static_cast<std::int16_t>(device_->GetSpanIndex() + (group == kUp ? 1 : -1)));
            return true;
        }
        if (row->current == nullptr) {
            result = invalidCharacterData();
            return true;
        }
        // From 98500000 with a step of 25000, UP queues 98525000 and DOWN 98475000.
        row->set(queued, row->current(*device_) + (group == kUp ? 1 : -1) * row->step(*device_));
        // The starting value is read from the device and not from the queue, so the step is
        // committed at once; otherwise a second UP in the same message could start from the old
        // value again.
        result = Commit();
        return true;
    default:
        // INFinity ends here: a setting with plain limits has no endless value.
        result = invalidCharacterData();
        return true;
    }
}

// Covers the scan counts, the dwell times and the illumination's off time, which are the settings
// here that accept INFinity. DOWN and UP are refused for all three kinds.
bool CCommandExecutor::executeCount(std::int16_t id, std::uint8_t group, StatusRecord& result) {
    receiver::CParamRequest& queued = request();
    if (const CountRow* row = findRow(kCountRows, id)) {
        const std::int64_t endless = row->endless(*device_);
        // Indexed by group; the two zeros only hold the places of DOWN and UP. With a device
        // maximum of 1000, MAXimum picks 999 and INFinity 1000.
        const std::int64_t counts[] = {row->lowest(*device_), endless - 1, 0, 0, endless};
        // This test also guards the array, since a group above 4 would read past its end.
        if (group == kMinimum || group == kMaximum || group == kInfinity) {
            (queued.*row->set)(static_cast<std::int16_t>(counts[group]), false);
        } else {
            result = invalidCharacterData();
        }
        return true;
    }
    if (const DwellRow* row = findRow(kDwellRows, id)) {
        // A dwell uses the setter's flag for INFinity, so its MAXimum needs no value set aside and
        // takes the full limit.
        if (group == kMinimum || group == kMaximum) {
            const std::int64_t dwell = group == kMinimum ? row->lowest(*device_) : row->highest(*device_);
            (queued.*row->set)(static_cast<std::int16_t>(dwell), false);
        } else if (group == kInfinity) {
            (queued.*row->set)(0, true);
        } else {
            result = invalidCharacterData();
        }
        return true;
    }
    if (id == 120) {
        if (group == kMinimum || group == kMaximum || group == kInfinity) {
            // MAXimum and INFinity both mean that the light never goes off, so both give 0;
            // MINimum gives 1.
            queued.SetIlluminationOffTime(group == kMinimum ? kOffTimeShortest : kOffTimeNever);
        } else {
            result = invalidCharacterData();
        }
        return true;
    }
    return false;
}

// MINimum and MAXimum set an explicit measure time; DEFault gives the
// choice back to the receiver.
bool CCommandExecutor::executeMeasureTime(std::int16_t id, std::uint32_t value) {
    // This setting goes by the keyword's value and not by its group, as its keywords have a
    // numbering of their own.
    if (id != 233) {
        return false;
    }
    if (value == kMeasureTimeDefault) {
        // Clears only the explicit mark and queues no new measure time.
        request().SetAverageTime(0);
        return true;
    }
    // The time and the mark that makes it explicit belong together: a limit queued without the 1
    // would not take the choice away from the receiver.
    request().SetMeasureTime(value == kMeasureTimeMaximum ? device_->GetMaxMeasureTime() : device_->GetMinMeasureTime());
    request().SetAverageTime(1);
    return true;
}

bool CCommandExecutor::executeOnOff(std::int16_t id, std::uint16_t suffix, std::uint32_t value, StatusRecord& result) {
    receiver::CParamRequest& queued = request();
    // Any value other than 0 counts as ON, so the setters see just 0 or 1.
    const std::int16_t on = value != 0 ? 1 : 0;
    switch (id) {
    case 22: queued.SetKeyboardLock(on); return true;
    case 24: queued.SetSpeaker(on); return true;
    case 35:
        if (listener_->GetReader() == nullptr || listener_->GetReader()->GetSerialChannel() == nullptr) {
            result = ScpiFailure(ScpiError::settingsConflict);
        }
        return true;
    case 80: queued.SetContinuous(on); return true;
    // The sense is inverted for this id: ON queues 0 and OFF queues 1.
    case 121: queued.SetDisplayEnable(on != 0 ? 0 : 1); return true;
    case 135: queued.SetAfc(on); return true;
    case 145: queued.SetDscanResolutionAuto(on); return true;
    case 147: queued.SetDscanFirstChannel(on); return true;
    case 149:
        // This goes straight to the listener, while the function change below waits in the
        // request.
        listener_->SetConcurrent(static_cast<std::uint16_t>(on));
        // Without concurrency at most one function may stay selected. Two or more fall back to
        // function value 1; a single one is left as it is.
        if (on == 0 && CountFunctions(listener_->FunctionMask()) > 1) {
            queued.SetFunctions(1);
        }
        return true;
    case 185: queued.SetAttenuator(on); return true;
    // Both attenuator ids write the same setting, with 0 off, 1 on and 2 automatic. Switching
    // automatic off therefore also leaves the attenuator off, not on.
    case 186: queued.SetAttenuator(static_cast<std::int16_t>(on != 0 ? 2 : 0)); return true;
    case 199: queued.SetSquelchState(on); return true;
    case 203: queued.SetToneState(on); return true;
    case 207:
        // Suffixes count from 1. The test must come before the shift, because suffix 0 would give
        // a shift count below zero.
        if (suffix < 1 || suffix > kAuxiliaryBitCount) {
            result = ScpiFailure(ScpiError::suffixOutOfRange);
        } else {
            const auto bit = static_cast<std::int32_t>(1u << (suffix - 1));
            // The other lines share this byte, so the current one is read and a single bit
            // changed. With suffix 3 the bit is 4: a byte of 1 becomes 5 for ON, and 5 becomes 1
            // again for OFF.
            const std::int32_t aux = device_->GetAuxByte();
            queued.SetAuxByte(static_cast<std::int16_t>(on != 0 ? (aux | bit) : (aux & ~bit)));
        }
        return true;
    default:
        return false;
    }
}

// Formats take effect at once in formats_ and do not pass through the request.
bool CCommandExecutor::executeFormat(std::int16_t id, std::uint32_t value) {
    constexpr std::uint32_t kFirstChoice = 1;  // NORMal, ASCii
    const std::uint8_t first = value == kFirstChoice ? 1 : 0;
    switch (id) {
    // Here 1 means normal order, the opposite sense of the swapped flag in MemoryContents.
    case 72: formats_.byteOrder = first; return true;
    case 73: formats_.data = first; return true;
    case 74:
        // Keeps the keyword's value instead of reducing it to 0 or 1, and hands it on to the
        // status object, which has to be told of each change.
        formats_.statusRegister = static_cast<std::uint8_t>(value);
        status_->SetRegisterFormat(formats_.statusRegister);
        return true;
    case 75: formats_.memory = first; return true;
    case 76: formats_.monitor = first; return true;
    default:
        return false;
    }
}

// The TRACe commands name their trace first; SSTART and SSTOP are the two
// suppress tables, whose values follow as numbers.
bool CCommandExecutor::executeTrace(std::int16_t id, std::uint16_t position, std::uint8_t group, std::uint32_t value,
                                    char separator, StatusRecord& result) {
    // Answering false before anything is touched leaves other ids to the next handler.
    if (id != kTraceData && id != kTraceValue && id != kTraceFeed && id != kTraceLimit) {
        return false;
    }
    const bool last = separator != ',';
    if (position == 1) {
        const bool suppressTable = value == kSuppressStartTrace || value == kSuppressStopTrace;
        // Data and value commands need a suppress table here, feed and limit commands need any
        // other trace.
        const bool named = id == kTraceData || id == kTraceValue ? suppressTable : !suppressTable;
        // The name is judged first, so a wrong trace without a second parameter is reported as the
        // wrong trace.
        if (!named) {
            result = invalidCharacterData();
        } else if (last) {
            result = ScpiFailure(ScpiError::missingParameter);
        } else {
            // Kept for the second parameter, which arrives in a later call and does not repeat the
            // trace.
            selector_ = static_cast<std::int32_t>(value);
        }
        return true;
    }
    // After the trace these two ids take numbers, so a keyword is an error in either case; the
    // separator only decides which one is reported.
    if (id == kTraceData || id == kTraceValue) {
        result = last ? ScpiFailure(ScpiError::missingParameter) : invalidCharacterData();
        return true;
    }
    if (position != 2) {
        result = ScpiFailure(ScpiError::parameterNotAllowed);
        return true;
    }
    if (id == kTraceLimit) {
        if (group == kMinimum || group == kMaximum) {
            // The limit is stored in the session under the trace chosen by the first parameter, as
            // 0 for MINimum or 100 for MAXimum, and nothing is queued for the receiver.
            session_->SetTraceLimit(static_cast<std::uint16_t>(selector_), group == kMinimum ? 0 : 100);
        } else {
            result = invalidCharacterData();
        }
        return true;
    }
    const auto feed = static_cast<std::int16_t>(value);
    // The trace from the first parameter picks the setter. Position 1 has already turned away the
    // suppress tables, so the default serves the remaining traces.
    switch (selector_) {
    case kTraceMtrace: request().SetFeedControl(feed); break;
    case kTraceItrace: request().SetFeedLimit(feed); break;
    default: request().SetQueryFeed(feed); break;
    }
    return true;
}

}  // namespace remote
