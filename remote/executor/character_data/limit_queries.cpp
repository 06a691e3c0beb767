// Character data in queries: the entry of every query with character
// data, and the limit queries, which answer a parameter's lower
// (MINimum) or upper (MAXimum) limit in the unit its setting takes.

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "receiver/device/device.h"
#include "remote/executor/character_data/character_data_rows.h"
#include "remote/executor/command_executor.h"
#include "remote/executor/executor_errors.h"
#include "remote/responses/fixed_point_text.h"
#include "remote/responses/response_formatting.h"

namespace remote {

namespace {

using namespace character_data;
using receiver::CDevice;
using receiver::StatusRecord;

// How a limit reads.
enum class LimitText : std::uint8_t {
    whole,           // the number
    // The limit is a count of hundredths, so 100 reads 1.00 in this form, and 1.0 in the next one.
    balance,         // hundredths, always two fraction digits
    hundredths,      // at least one fraction digit
    thousandths,     // at least one fraction digit
    microseconds,    // six fraction digits
    // A limit of 0 stands for never in this form alone; elsewhere 0 is an ordinary number.
    offTime,         // the seconds of off-time code 1, or never
    count,           // MAXimum is the limit minus 1 (the limit means endless)
    channelList,     // an antenna as a channel-list block
};

// One limit query: the getters take the device and run when the query is answered, so a row holds
// no limit value itself. The text form must fit the unit in which both getters return their
// number.
struct LimitQueryRow {
    std::int16_t id;
    LimitGetter lowest;
    LimitGetter highest;
    LimitText text;
};

// Searched by id alone, so the order of the rows has no effect, but an id may appear just once.
// Each limits macro expands to two initializers, the lower getter and then the upper. Rows 33, 119
// and 131 answer in the unit of the numeric setting, whereas the setting table in
// limit_settings.cpp queues indexes for the same ids: MAXimum of 33 answers 115200 but queues 10.
// Row 120 holds 30 and 0 in that order, because its upper limit is never.
const LimitQueryRow kLimitQueryRows[] = {
    {16, CHARACTER_DATA_LIMITS(AudioBalance), LimitText::balance},
    {17, CHARACTER_DATA_LIMITS(AudioVolume), LimitText::hundredths},
    {19, CHARACTER_DATA_FIXED_LIMITS(0, 100), LimitText::hundredths},
    {30, CHARACTER_DATA_LIMITS(LanPort), LimitText::whole},
    {33, CHARACTER_DATA_FIXED_LIMITS(150, 115200), LimitText::whole},
    {39, CHARACTER_DATA_LIMITS(PppPort), LimitText::whole},
    {104, CHARACTER_DATA_LIMITS(TriggerTimer), LimitText::microseconds},
    {119, CHARACTER_DATA_FIXED_LIMITS(0, 100), LimitText::hundredths},
    {120, CHARACTER_DATA_FIXED_LIMITS(30, 0), LimitText::offTime},
    {131, CHARACTER_DATA_LIMITS(Bandwidth), LimitText::whole},
    {132, CHARACTER_DATA_LIMITS(Frequency), LimitText::whole},
    {133, CHARACTER_DATA_LIMITS(FrequencyStep), LimitText::whole},
    {136, CHARACTER_DATA_LIMITS(FscanStart), LimitText::whole},
    {137, CHARACTER_DATA_LIMITS(FscanStop), LimitText::whole},
    {139, CHARACTER_DATA_LIMITS(Span), LimitText::whole},
    {140, CHARACTER_DATA_LIMITS(DscanStart), LimitText::whole},
    {141, CHARACTER_DATA_LIMITS(DscanStop), LimitText::whole},
    {142, CHARACTER_DATA_LIMITS(Frequency), LimitText::whole},
    {143, CHARACTER_DATA_LIMITS(DscanCenter), LimitText::whole},
    {144, CHARACTER_DATA_LIMITS(DscanSpan), LimitText::whole},
    {154, CHARACTER_DATA_LIMITS(MgcLevel), LimitText::whole},
    {155, CHARACTER_DATA_LIMITS(MgcStep), LimitText::whole},
    {159, CHARACTER_DATA_LIMITS(FscanCount), LimitText::count},
    {161, CHARACTER_DATA_LIMITS(FscanDwell), LimitText::thousandths},
    {162, CHARACTER_DATA_LIMITS(FscanStep), LimitText::whole},
    {163, CHARACTER_DATA_LIMITS(FscanHoldTime), LimitText::thousandths},
    {168, CHARACTER_DATA_LIMITS(MscanCount), LimitText::count},
    {170, CHARACTER_DATA_LIMITS(MscanDwell), LimitText::thousandths},
    {171, CHARACTER_DATA_LIMITS(MscanHoldTime), LimitText::thousandths},
    {178, CHARACTER_DATA_LIMITS(DscanRefLevel), LimitText::whole},
    {179, CHARACTER_DATA_LIMITS(RangeStep), LimitText::whole},
    {181, CHARACTER_DATA_LIMITS(ListCount), LimitText::whole},
    {182, CHARACTER_DATA_LIMITS(DscanCount), LimitText::count},
    {191, CHARACTER_DATA_LIMITS(AntennaNumber), LimitText::channelList},
    {200, CHARACTER_DATA_LIMITS(SquelchThreshold), LimitText::whole},
    {201, CHARACTER_DATA_LIMITS(SquelchStep), LimitText::whole},
    {205, CHARACTER_DATA_LIMITS(ToneThreshold), LimitText::whole},
    {206, CHARACTER_DATA_LIMITS(ToneStep), LimitText::whole},
    {kMeasureTime, CHARACTER_DATA_LIMITS(MeasureTime), LimitText::microseconds},
};

// SCPI's number for infinity, kept as text because it is far beyond what the 64-bit limit can
// hold.
constexpr char kNeverText[] = "9.9E37";

// MEASure:TIME names its limits by value: MINimum 0, MAXimum 1, DEFault 2.
constexpr std::uint32_t kMeasureTimeMinimum = 0;
constexpr std::uint32_t kMeasureTimeMaximum = 1;

}  // namespace

// Answers a query whose parameter is a keyword. Settings queued earlier in the same message are
// committed first, so that the limits and values read from the device already reflect them; if
// that commit fails, its error becomes the result and no handler runs.
void CCommandExecutor::answerCharacterQuery(std::int16_t id, std::uint16_t suffix, std::uint16_t position,
                                            std::uint8_t group, std::uint32_t value, char separator,
                                            StatusRecord& result) {
    result = Commit();
    if (result.errorIndex != 0) {
        return;
    }
    // Each handler returns true once the id is its own, even if it refused the keyword and put an
    // error in result. The first true ends the chain, so a handler must return false without side
    // effects for a foreign id.
    if (answerLimitQuery(id, group, value, result) || answerTraceQuery(id, position, group, value, separator, result) ||
        answerSelfTest(id, position, value, separator, result) || answerDiagnostics(id, suffix, value, result)) {
        return;
    }
    result = ScpiFailure(ScpiError::characterDataNotAllowed);
}

// The return value tells whether the id belongs to the limit table, not whether an answer was
// sent; a refusal also returns true, with the error in result.
bool CCommandExecutor::answerLimitQuery(std::int16_t id, std::uint8_t group, std::uint32_t value,
                                        StatusRecord& result) {
    const LimitQueryRow* row = nullptr;
    // The loop runs to the end of the table, so of two rows with the same id the later one would
    // be used.
    for (const LimitQueryRow& candidate : kLimitQueryRows) {
        if (candidate.id == id) {
            row = &candidate;
        }
    }
    if (row == nullptr) {
        return false;
    }
    // Provisional: for the measure time the keyword's value decides instead of its group, and
    // overwrites this below.
    bool upper = group == kMaximum;
    if (id == kMeasureTime) {
        if (value != kMeasureTimeMinimum && value != kMeasureTimeMaximum) {
            return true;  // DEFault has no limit to answer
        }
        upper = value == kMeasureTimeMaximum;
    } else if (group != kMinimum && group != kMaximum) {
        // DOWN, UP and INFinity name no limit, so they are refused for the ids of this table.
        result = ScpiFailure(ScpiError::invalidCharacterData);
        return true;
    }
    const std::int64_t limit = upper ? row->highest(*device_) : row->lowest(*device_);
    char* text = response_.data();
    switch (row->text) {
    case LimitText::whole: std::sprintf(text, "%" PRId64, limit); break;
    case LimitText::balance: WriteFixedPoint(text, limit, 2, 2); break;
    case LimitText::hundredths: WriteFixedPoint(text, limit, 2, 1); break;
    case LimitText::thousandths: WriteFixedPoint(text, limit, 3, 1); break;
    case LimitText::microseconds: WriteFixedPoint(text, limit, 6, 6); break;
    // MINimum gives 30 and is written as a number; MAXimum gives 0 and is written as 9.9E37.
    case LimitText::offTime:
        if (limit == 0) {
            std::strcpy(text, kNeverText);
        } else {
            std::sprintf(text, "%" PRId64, limit);
        }
        break;
    // With an upper limit of 1001, MAXimum answers 1000, the same count that executeCount queues
    // for MAXimum. The lower limit is answered as it is.
    case LimitText::count: std::sprintf(text, "%" PRId64, upper ? limit - 1 : limit); break;
    // The list is built apart from the response because the block header in front of it needs its
    // length: antenna 3 gives (@3), 4 bytes, copied directly behind the header. The number may
    // take up to 12 characters in the 16-byte buffer; snprintf returns the full length even when
    // it cuts the text, so a longer number would no longer match the header.
    case LimitText::channelList: {
        char list[16];
        const int length = std::snprintf(list, sizeof list, "(@%" PRId64 ")", limit);
        const std::size_t header = WriteBlockHeader(text, static_cast<std::uint32_t>(length));
        std::strcpy(text + header, list);
        break;
    }
    }
    respond(text);
    return true;
}

}  // namespace remote
