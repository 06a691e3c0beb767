/*
 * Holds the calibration of two IF bandwidth ranges and turns the partner's current filter
 * bandwidth and the module temperature into a level correction. Start fills the ranges and the
 * level table from the identification memory, or takes the default ranges when there is no reader,
 * and only then hands the level table to the partner. ReadIfLevel and IsOverloaded combine partner
 * readings with that correction to judge overload, the latter for variant 1 alone. For the
 * built-in test, a step counter shared by FirstTestBandwidth and NextTestBandwidth picks the
 * bandwidths, and CheckTestResults turns the results into errors for a range.
 */
#include "modules/analog/if_section_module.h"

#include <algorithm>
#include <optional>

#include "modules/base/test_results.h"
#include "modules/identification/record_view.h"
#include "receiver/device/bandwidth_table.h"

namespace modules {
namespace {

constexpr std::uint16_t kLevelTableRecord = 18011;
constexpr std::uint16_t kGainRecord = 18012;
constexpr std::uint32_t kSwitchClockHz = 1'600'000;
constexpr std::uint32_t kExternalReferenceMask = 2;
constexpr std::int32_t kReferenceTestPoint = 0;
constexpr std::int32_t kProcessorTestPoint = 7;
constexpr std::int32_t kNoLevel = -400;
constexpr std::uint8_t kCheckReferenceText = 48;
constexpr std::uint8_t kDspDefectiveText = 45;
constexpr std::uint8_t kPrefilterWideText = 50;
constexpr std::uint8_t kPrefilterNarrowText = 51;

// With an all-zero curve, the defaults give corrections of 536 - 370 = 166 for the wide range and
// 538 - 370 = 168 for the narrow one.
constexpr CIfSection::BandwidthRange kWideDefault{12'000, 150'000, 37, 536, {}};
constexpr CIfSection::BandwidthRange kNarrowDefault{0, 11'500, 37, 538, {}};

// The gain curve over -40 to +119 °C from n points `step` degrees apart:
// the first point below them, straight lines between them, the last point
// above. Temperatures outside the table are passed over, and a step of 0
// or less draws no lines.
void drawCurve(std::array<std::int8_t, CIfSection::kCurvePoints>& curve, std::int32_t first, std::int32_t step,
               std::span<const std::int8_t> points) {
    constexpr std::int32_t kHighest = CIfSection::kLowestCurveTemperature + CIfSection::kCurvePoints - 1;
    // This covers the temperatures below the first point, and the whole curve when there is a
    // single point or none.
    curve.fill(points.empty() ? 0 : points[0]);
    const auto put = [&curve](std::int64_t t, std::int64_t value) {
        if (t >= CIfSection::kLowestCurveTemperature && t <= kHighest) {
            curve[static_cast<std::size_t>(t - CIfSection::kLowestCurveTemperature)] = static_cast<std::int8_t>(value);
        }
    };
    // The test on `step` also protects the division below.
    for (std::size_t k = 0; step > 0 && k + 1 < points.size(); ++k) {
        const std::int64_t tk = first + static_cast<std::int64_t>(k) * step;
        if (tk > kHighest) break;
        // Values are scaled by 100 so that the slope per degree keeps two decimals in integer
        // arithmetic. From 3 to 8 over 10 degrees the rise is 50, and three degrees on the value
        // is (300 + 150) / 100 = 4, truncated.
        const std::int64_t p0 = points[k] * 100;
        const std::int64_t rise = (points[k + 1] * 100 - p0) / step;
        // Starting at -40 when the segment begins lower skips the part outside the curve without
        // losing the line's origin tk.
        for (std::int64_t t = std::max<std::int64_t>(tk, CIfSection::kLowestCurveTemperature);
             t < tk + step && t <= kHighest; ++t) {
            put(t, (p0 + rise * (t - tk)) / 100);
        }
    }
    if (points.size() < 2) return;
    const std::int64_t last = first + static_cast<std::int64_t>(points.size() - 1) * step;
    for (std::int64_t t = std::max<std::int64_t>(last, CIfSection::kLowestCurveTemperature); t <= kHighest; ++t) {
        put(t, points.back());
    }
}

}  // namespace

void CIfSection::Start() {
    CModuleAdc::Start();
    if (reader == nullptr) {
        ranges_ = {kWideDefault, kNarrowDefault};
    } else {
        levelTableFlag_ = 0;
        if (const std::optional<RecordView> table = RecordChain(reader).Next(kLevelTableRecord)) {
            // The table is taken whole or not at all: the count must match exactly and the record
            // must hold two bytes for each value. Otherwise the flag stays 0 and the partner gets
            // the built-in table.
            if (table->u16(14) == levelTable_.size() && table->holds(16, 2 * romdata::kIfLevelTableValues)) {
                for (std::size_t i = 0; i < levelTable_.size(); ++i) {
                    levelTable_[i] = table->u16(static_cast<std::int32_t>(16 + 2 * i));
                }
                levelTableFlag_ = 1;
            }
        }
        RecordChain gains(reader);
        // Records fill the ranges in the order they are found, and the first missing one ends the
        // loop with the remaining ranges unchanged.
        for (BandwidthRange& range : ranges_) {
            const std::optional<RecordView> record = gains.Next(kGainRecord);
            if (!record) break;
            ReadGainRecord(*record, range);
        }
    }
    SetExternalReference(0);
    SetWindowBase(kWindow);
    // Comes last because it passes on the level table and the lower limit of range 0, both settled
    // by the loading above.
    if (partner_ != nullptr) {
        const std::uint32_t* table = levelTableFlag_ != 0 ? levelTable_.data() : romdata::kIfSectionLevelTable.data();
        partner_->Initialize(table, romdata::kIfLevelTableValues, identity.variant(), ranges_[0].lower);
    }
}

// A record whose points run past its end supplies no points.
void CIfSection::ReadGainRecord(const RecordView& record, BandwidthRange& range) {
    range.lower = record.u32(8);
    range.upper = record.u32(12);
    range.gain = record.i16(20);
    range.offset = record.i16(22);
    const std::uint16_t count = record.u16(28);
    // The span refers to the record's own bytes; drawCurve uses it up before returning, so nothing
    // keeps the pointer. Without points the curve is all 0, while limits, gain and offset still
    // apply.
    const std::span<const std::int8_t> points =
        record.holds(30, count) ? std::span(reinterpret_cast<const std::int8_t*>(record.bytesAt(30)), count)
                                : std::span<const std::int8_t>();
    drawCurve(range.curve, record.i16(24), record.i16(26), points);
}

const CIfSection::BandwidthRange* CIfSection::RangeOf(std::uint32_t bandwidth) const {
    for (const BandwidthRange& range : ranges_) {
        // Both limits are inclusive and the first match wins. With the default ranges, 11,750 Hz
        // lies in the gap between 11,500 and 12,000 Hz and has no range.
        if (range.lower <= bandwidth && bandwidth <= range.upper) return &range;
    }
    return nullptr;
}

// The curve covers -40 to +119 °C; a temperature outside takes its end.
std::int32_t CIfSection::GetLevelCorrection(std::int32_t* out) {
    if (partner_ == nullptr) return -1;
    const BandwidthRange* range = RangeOf(partner_->GetFilterBandwidth());
    if (range == nullptr) return -1;
    // The clamped temperature becomes an index from 0 to 159; 25 °C reads entry 65.
    const std::int32_t t = std::clamp(temperature, kLowestCurveTemperature, kLowestCurveTemperature + kCurvePoints - 1);
    *out = range->curve[static_cast<std::size_t>(t - kLowestCurveTemperature)] - (range->gain * 10 - range->offset);
    return 0;
}

std::int32_t CIfSection::SetExternalReference(std::int32_t on) {
    // Any value but 0 and 1 is refused before the bus or the test mask is touched.
    if (on != 0 && on != 1) return -1;
    byteBusPort->SetClock(kSwitchClockHz);
    byteBusPort->WriteByte(kReferenceSwitch, static_cast<std::uint8_t>(on));
    SetTestMask(on == 1 ? kExternalReferenceMask : 0);
    return 0;
}

std::int32_t CIfSection::GetOverloadThreshold() const { return identity.variant() == 1 ? 990 : 700; }

std::int32_t CIfSection::ReadIfLevel() {
    if (partner_ == nullptr) return kNoLevel;
    const std::int64_t x = partner_->GetLevelAux();
    if (identity.variant() == 1) {
        // Variant 1 example: a reading of 100 gives 409 + 245 = 654. A reading of 62 gives 253 +
        // 245 = 498, below the floor of 500, and answers kNoLevel.
        const std::int64_t level = x * 409 / 100 + 245;
        return level >= 500 ? static_cast<std::int32_t>(level) : kNoLevel;
    }
    // The divisions truncate from left to right, so their order affects the result: 51 gives 409,
    // then 16,360 / 90 = 181, then 231.
    const std::int64_t level = x * 2045 / 255 * 40 / 90 + 50;
    return level >= 200 ? static_cast<std::int32_t>(level) : kNoLevel;
}

std::int32_t CIfSection::IsOverloaded() {
    if (identity.variant() != 1 || partner_ == nullptr) return 0;
    std::int32_t level = ReadIfLevel();
    if (level > GetOverloadThreshold()) return 1;
    // Stays 0 when GetLevelCorrection fails, since that writes nothing then.
    std::int32_t correction = 0;
    GetLevelCorrection(&correction);
    // True just for kNoLevel. The correction subtracted here is added again in the last line, so
    // the comparison then uses the partner's last level as it is.
    if (level < kNoLevel + 1) level = partner_->GetLastLevel() - correction;
    std::int32_t gain = 0;
    if (partner_->GetGainControl(&gain) == 0) return 0;
    // Dividing by 10 brings the corrected level to the scale of the gain control value. Level 654
    // with correction 166 gives 82, so a gain of 81 reports overload and 82 does not.
    return gain < (level + correction) / 10 ? 1 : 0;
}

std::uint32_t CIfSection::FirstTestBandwidth() {
    testStep_ = 0;
    return NextTestBandwidth();
}

// The widest bandwidth, then the widest below the narrow range's upper
// limit.
std::uint32_t CIfSection::NextTestBandwidth() {
    const receiver::CBandwidthTable* table = receiver::IfBandwidthTable;
    if (table == nullptr) return 0;
    if (testStep_ == 0) {
        testStep_ = 1;
        return static_cast<std::uint32_t>(table->MaxBandwidth());
    }
    // Step 2 means both bandwidths have been given out; 0 tells the caller that the sequence is
    // over.
    if (testStep_ != 1) return 0;
    receiver::StatusRecord status{};
    std::int32_t index = table->FirstIndex();
    std::int32_t bandwidth = table->GetBandwidth(index, &status);
    if (status.errorIndex != 0) return 0;
    // Climbs to the first bandwidth at or above the limit, then goes one entry down. For a limit
    // of 11,500 Hz and neighbouring entries of 9,000 and 12,000 Hz, it stops at 12,000 and answers
    // 9,000.
    while (static_cast<std::uint32_t>(bandwidth) < ranges_[1].upper) {
        index = table->NextUp(index, &status);
        if (status.errorIndex != 0) return static_cast<std::uint32_t>(bandwidth);
        bandwidth = table->GetBandwidth(index, &status);
        if (status.errorIndex != 0) return static_cast<std::uint32_t>(bandwidth);
    }
    const std::int32_t narrower = table->NextDown(index, &status);
    if (status.errorIndex != 0) return static_cast<std::uint32_t>(bandwidth);
    const std::int32_t result = table->GetBandwidth(narrower, &status);
    if (status.errorIndex != 0) return static_cast<std::uint32_t>(bandwidth);
    testStep_ = 2;
    return static_cast<std::uint32_t>(result);
}

std::int32_t CIfSection::CheckTestResults(CTestResults* results) {
    // The records may come in either order, so the limits decide which range is the wide one. By
    // default 12,000 >= 11,500 makes range 0 wide. Both ranges can be reported in one call.
    const bool wideAbove = ranges_[0].lower >= ranges_[1].upper;
    const std::uint8_t texts[2] = {wideAbove ? kPrefilterWideText : kPrefilterNarrowText,
                                   wideAbove ? kPrefilterNarrowText : kPrefilterWideText};
    std::int32_t faulty = 0;
    for (std::size_t r = 0; r < ranges_.size(); ++r) {
        if (results->NonePassedForSetting(ranges_[r].lower, ranges_[r].upper) != 0) {
            results->AddError({receiver::kHardwareError, texts[r], 0});
            faulty = 1;
        }
    }
    return faulty;
}

receiver::StatusRecord CIfSection::GetStatus() {
    if (failed == 0) return {};
    // The processor test point is asked first, so its text wins when both points are out of
    // limits.
    if (TestPointFailing(kProcessorTestPoint)) return StatusWithText(kDspDefectiveText);
    if (TestPointFailing(kReferenceTestPoint)) return StatusWithText(kCheckReferenceText);
    return StatusWithText(kFailureText);
}

namespace {

std::optional<CIfSection> theIfSection;

}  // namespace

CModule* CreateIfSectionModule(CModuleRegistry* registry, CIdMemory* reader, std::int32_t address,
                               ModuleIdentity* identity) {
    // Replaces and destroys any earlier instance, so pointers to that one must no longer be used.
    // The object stays in static storage, and the caller must not delete it.
    CIfSection& module = theIfSection.emplace();
    module.TakeFromFactory(registry, reader, address, *identity,
                           identity->variant() == 1 ? "IF SECTION.2" : "IF SECTION");
    return &module;
}

}  // namespace modules
