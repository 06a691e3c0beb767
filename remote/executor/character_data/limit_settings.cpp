// Character data for the numeric settings: MINimum and MAXimum set a
// parameter to its limit, DOWN and UP step it, INFinity sets the endless
// count or dwell time, and MEASure:TIME's own keywords.

#include <cstdint>

#include "receiver/device/bandwidth_table.h"
#include "receiver/device/device.h"
#include "receiver/request/param_request.h"
#include "remote/executor/character_data/character_data_rows.h"
#include "remote/executor/command_executor.h"
#include "remote/executor/executor_errors.h"

namespace remote {

namespace {

using namespace character_data;
using receiver::CDevice;
using receiver::CParamRequest;
using receiver::StatusRecord;

// The bandwidth and the span have rows in the limit table but no step getters there; executeLimit
// steps them in branches of their own.
constexpr std::int16_t kBandwidth = 131;
constexpr std::int16_t kSpan = 139;
// In none of the tables, since its keywords map to codes and not to limits; executeCount handles
// it last.
constexpr std::int16_t kOffTime = 120;

// MEASure:TIME's own keywords, by value.
constexpr std::uint32_t kMeasureTimeMaximum = 1;
constexpr std::uint32_t kMeasureTimeDefault = 2;

// The off-time codes of DISPlay:BRIGhtness:DWELl.
constexpr std::int16_t kOffTimeNever = 0;
// The limit query answers MINimum of this setting as 30, the seconds this code stands for.
constexpr std::int16_t kOffTimeShortest = 1;

// Lets rows with one 64-bit signature call setters of different parameter types: Argument is
// deduced from the setter and the value is cast to it. The cast checks no range, so the value must
// fit the setter's type, and the setter's return value is dropped.
template <typename Argument>
void callWith(CParamRequest& request, std::int32_t (CParamRequest::*setter)(Argument), std::int64_t value) {
    (request.*setter)(static_cast<Argument>(value));
}

// A setting with limits, and for some a step: the current value and the
// step that DOWN and UP move it by.
struct LimitRow {
    std::int16_t id;
    LimitGetter lowest;
    LimitGetter highest;
    // Only queues the value in the request; the device changes when the request is committed.
    void (*set)(CParamRequest&, std::int64_t);
    // Null together with step where the setting has no DOWN and UP; executeLimit tests this field
    // alone, so a row must fill both or neither.
    LimitGetter current;
    // Read from the device at each step, so a changed step setting counts from its next commit on.
    LimitGetter step;
};

// Needs exactly one setter of that name that takes a single argument, or the type cannot be
// deduced. The lambda captures nothing, which lets it convert to the plain function pointer of the
// row.
#define SETTER(Name) \
    [](CParamRequest& request, std::int64_t value) { callWith(request, &CParamRequest::Set##Name, value); }
// Expands to two initializers, the current value and then the step, in the order of the last two
// fields of LimitRow.
#define STEPPING(Current, Step)                                                       \
    [](const CDevice& device) -> std::int64_t { return device.Get##Current(); }, \
        [](const CDevice& device) -> std::int64_t { return device.Get##Step(); }
// For settings without a step parameter: UP takes antenna 3 to 4, DOWN takes it to 2.
#define ONE_STEP(Current)                                                             \
    [](const CDevice& device) -> std::int64_t { return device.Get##Current(); }, \
        [](const CDevice&) -> std::int64_t { return 1; }

// The limits must be in the unit of the setter beside them. Rows 33 and 119 and the bandwidth
// therefore use indexes, so MAXimum of row 119 queues 6, not the 100 its query is based on. Rows
// 132 and 142 queue the same frequency, but only 132 has step getters, so DOWN and UP are refused
// for 142.
const LimitRow kLimitRows[] = {
    {16, CHARACTER_DATA_LIMITS(AudioBalance), SETTER(AudioBalance), nullptr, nullptr},
    {17, CHARACTER_DATA_LIMITS(AudioVolume), SETTER(AudioVolume), nullptr, nullptr},
    {19, CHARACTER_DATA_LIMITS(Beeper), SETTER(Beeper), nullptr, nullptr},
    {30, CHARACTER_DATA_LIMITS(LanPort), SETTER(LanPort), nullptr, nullptr},
    {33, CHARACTER_DATA_FIXED_LIMITS(0, 10), SETTER(SerialBaud), nullptr, nullptr},
    {39, CHARACTER_DATA_LIMITS(PppPort), SETTER(PppPort), nullptr, nullptr},
    {104, CHARACTER_DATA_LIMITS(TriggerTimer), SETTER(TriggerTimer), nullptr, nullptr},
    {119, CHARACTER_DATA_FIXED_LIMITS(0, 6), SETTER(Illumination), nullptr, nullptr},
    {kBandwidth, CHARACTER_DATA_LIMITS(BandwidthIndex), SETTER(BandwidthIndex), nullptr, nullptr},
    {132, CHARACTER_DATA_LIMITS(Frequency), SETTER(Frequency), STEPPING(Frequency, FrequencyStep)},
    {133, CHARACTER_DATA_LIMITS(FrequencyStep), SETTER(FrequencyStep), nullptr, nullptr},
    {136, CHARACTER_DATA_LIMITS(FscanStart), SETTER(FscanStart), nullptr, nullptr},
    {137, CHARACTER_DATA_LIMITS(FscanStop), SETTER(FscanStop), nullptr, nullptr},
    {kSpan, CHARACTER_DATA_LIMITS(Span), SETTER(Span), nullptr, nullptr},
    {140, CHARACTER_DATA_LIMITS(DscanStart), SETTER(DscanStart), nullptr, nullptr},
    {141, CHARACTER_DATA_LIMITS(DscanStop), SETTER(DscanStop), nullptr, nullptr},
    {142, CHARACTER_DATA_LIMITS(Frequency), SETTER(Frequency), nullptr, nullptr},
    {143, CHARACTER_DATA_LIMITS(DscanCenter), SETTER(DscanCenter), nullptr, nullptr},
    {144, CHARACTER_DATA_LIMITS(DscanSpan), SETTER(DscanSpan), nullptr, nullptr},
    {154, CHARACTER_DATA_LIMITS(MgcLevel), SETTER(MgcLevel), STEPPING(MgcLevel, MgcStep)},
    {155, CHARACTER_DATA_LIMITS(MgcStep), SETTER(MgcStep), nullptr, nullptr},
    {162, CHARACTER_DATA_LIMITS(FscanStep), SETTER(FscanStep), nullptr, nullptr},
    {163, CHARACTER_DATA_LIMITS(FscanHoldTime), SETTER(FscanHoldTime), nullptr, nullptr},
    {171, CHARACTER_DATA_LIMITS(MscanHoldTime), SETTER(MscanHoldTime), nullptr, nullptr},
    {178, CHARACTER_DATA_LIMITS(DscanRefLevel), SETTER(DscanRefLevel), STEPPING(DscanRefLevel, RangeStep)},
    {179, CHARACTER_DATA_LIMITS(RangeStep), SETTER(RangeStep), nullptr, nullptr},
    {192, CHARACTER_DATA_LIMITS(AntennaNumber), SETTER(AntennaNumber), ONE_STEP(AntennaNumber)},
    {200, CHARACTER_DATA_LIMITS(SquelchThreshold), SETTER(SquelchThreshold), STEPPING(SquelchThreshold, SquelchStep)},
    {201, CHARACTER_DATA_LIMITS(SquelchStep), SETTER(SquelchStep), nullptr, nullptr},
    {205, CHARACTER_DATA_LIMITS(ToneThreshold), SETTER(ToneThreshold), STEPPING(ToneThreshold, ToneStep)},
    {206, CHARACTER_DATA_LIMITS(ToneStep), SETTER(ToneStep), nullptr, nullptr},
};

#undef SETTER
#undef STEPPING
#undef ONE_STEP

// The scan counts: MAXimum is the highest finite count, INFinity the
// count that means endless.
struct CountRow {
    std::int16_t id;
    LimitGetter lowest;
    // The parameter's upper limit. In the count rows it is the value that means endless; in the
    // dwell rows it is the longest finite time.
    LimitGetter endless;
    // The second argument is the infinite mark: false for each count, true only for an infinite
    // dwell.
    std::int32_t (CParamRequest::*set)(std::int16_t, bool);
};

// These ids must stay out of the limit table, which is searched first and would queue the endless
// value for MAXimum.
const CountRow kCountRows[] = {
    {159, CHARACTER_DATA_LIMITS(FscanCount), &CParamRequest::SetFscanCount},
    {168, CHARACTER_DATA_LIMITS(MscanCount), &CParamRequest::SetMscanCount},
    {182, CHARACTER_DATA_LIMITS(DscanCount), &CParamRequest::SetDscanCount},
};

// The dwell times: INFinity sets the dwell's infinite mark.
const CountRow kDwellRows[] = {
    {161, CHARACTER_DATA_LIMITS(FscanDwell), &CParamRequest::SetFscanDwell},
    {170, CHARACTER_DATA_LIMITS(MscanDwell), &CParamRequest::SetMscanDwell},
};

// The array's length is deduced, so tables of different row types and sizes share the search. The
// first row with the id is returned, or null, which callers take to mean that the id is not
// theirs.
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

}  // namespace

// DOWN and UP step from the current value and commit at once, so that
// several steps in one message add up; the bandwidth steps through its
// table, the span by its index without a commit.
bool CCommandExecutor::executeLimit(std::int16_t id, std::uint8_t group, StatusRecord& result) {
    // An id without a row is left to the next handler, with result and the request untouched.
    const LimitRow* row = findRow(kLimitRows, id);
    if (row == nullptr) {
        return false;
    }
    CParamRequest& queued = request();
    switch (group) {
    case kMinimum:
        row->set(queued, row->lowest(*device_));
        return true;
    case kMaximum:
        row->set(queued, row->highest(*device_));
        return true;
    case kDown:
    case kUp:
        break;
    // INFinity ends up here: a setting of this table has no endless value.
    default:
        result = invalidCharacterData();
        return true;
    }
    const int direction = group == kUp ? 1 : -1;
    // Must come before the test for a missing current getter, which would refuse the span. The
    // step is one index, so UP at index 4 queues 5.
    if (id == kSpan) {
        queued.SetSpanIndex(static_cast<std::int16_t>(device_->GetSpanIndex() + direction));
        return true;
    }
    // Bandwidths have no fixed distance, so the table supplies the neighbour of the current index.
    if (id == kBandwidth) {
        const receiver::CBandwidthTable* table = receiver::IfBandwidthTable;
        // Without a table there is no neighbour in either direction, so the step fails as out of
        // range, with the text that fits its direction.
        if (table == nullptr) {
            result = ScpiFailure(ScpiError::dataOutOfRange, group == kUp ? UserText::valueTooHigh : UserText::valueTooLow);
            return true;
        }
        const std::int32_t current = device_->GetBandwidthIndex();
        const std::int32_t next = group == kUp ? table->NextUp(current, &result) : table->NextDown(current, &result);
        // The table reports a missing neighbour through result, and then next is not used. The
        // test relies on result arriving without an error, which ExecuteSetting ensures.
        if (result.errorIndex == 0) {
            queued.SetBandwidthIndex(static_cast<std::int16_t>(next));
            result = Commit();
        }
        return true;
    }
    // Settings without step getters accept MINimum and MAXimum but refuse DOWN and UP.
    if (row->current == nullptr) {
        result = invalidCharacterData();
        return true;
    }
    // With a frequency of 100000000 and a step of 25000, UP queues 100025000 and DOWN 99975000.
    // The sum is not compared with the limits here; the outcome of the commit becomes the result.
    // Without that commit a second UP would read the old frequency again and queue the same value.
    row->set(queued, row->current(*device_) + direction * row->step(*device_));
    result = Commit();
    return true;
}

bool CCommandExecutor::executeCount(std::int16_t id, std::uint8_t group, StatusRecord& result) {
    CParamRequest& queued = request();
    if (const CountRow* row = findRow(kCountRows, id)) {
        const std::int64_t endless = row->endless(*device_);
        if (group == kMinimum || group == kMaximum || group == kInfinity) {
            // With an upper limit of 1001, MAXimum queues 1000 and INFinity 1001. Endless is
            // itself a count here, so the infinite mark stays false.
            const std::int64_t count = group == kMinimum ? row->lowest(*device_) : group == kMaximum ? endless - 1 : endless;
            (queued.*row->set)(static_cast<std::int16_t>(count), false);
        } else {
            result = invalidCharacterData();
        }
        return true;
    }
    // A dwell's upper limit is a real time, so MAXimum queues it without subtracting 1. INFinity
    // is told apart by the mark, and the 0 beside it is only a filler.
    if (const CountRow* row = findRow(kDwellRows, id)) {
        if (group == kMinimum || group == kMaximum) {
            const std::int64_t dwell = group == kMinimum ? row->lowest(*device_) : row->endless(*device_);
            (queued.*row->set)(static_cast<std::int16_t>(dwell), false);
        } else if (group == kInfinity) {
            (queued.*row->set)(0, true);
        } else {
            result = invalidCharacterData();
        }
        return true;
    }
    if (id == kOffTime) {
        if (group == kMinimum || group == kMaximum || group == kInfinity) {
            // The longest off-time is never, so MAXimum and INFinity both queue code 0, and
            // MINimum queues code 1.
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
    // The keywords of this setting are told apart by value and not by group, which is why no group
    // is passed in.
    if (id != kMeasureTime) {
        return false;
    }
    // Only the switch is queued here; a measure time set before is left as it is.
    if (value == kMeasureTimeDefault) {
        request().SetAverageTime(0);
        return true;
    }
    // Both calls are needed: the first queues the time, the second the switch that makes it count,
    // which an earlier DEFault may have set to 0. A value other than DEFault or MAXimum is taken
    // as MINimum.
    request().SetMeasureTime(value == kMeasureTimeMaximum ? device_->GetMaxMeasureTime() : device_->GetMinMeasureTime());
    request().SetAverageTime(1);
    return true;
}

}  // namespace remote
