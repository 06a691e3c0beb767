/*
 * Selects one of six filter paths for the tuned frequency, sets the tracking DAC on paths 1 to 4
 * and supplies level corrections and expected test levels. Start loads the calibration and derives
 * the tracking table, test-point groups and sweep segments from it, then tunes and puts the
 * switches and attenuator in a known state. Tune and SetAttenuator share the remembered path,
 * frequency and DAC value; while the attenuator is on, tuning just records the path, and switching
 * it off restores filter and DAC. The test-point walk keeps its position between calls and must
 * begin with FirstTestPoint.
 */
#include "modules/analog/preselector_module.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "modules/analog/settle_timer.h"
#include "modules/base/test_results.h"
#include "modules/identification/record_view.h"

namespace modules {
namespace {

constexpr std::uint8_t kPathCodes[6] = {0x01, 0x12, 0x22, 0x42, 0x82, 0x08};
constexpr std::uint32_t kPathMasks[6] = {0x0008, 0x0010, 0x2000, 0x0020, 0x0040, 0x0080};
constexpr std::uint8_t kAttenuatorCode = 0x04;
constexpr std::uint32_t kAttenuatorMask = 0x4000;
// The union of the six path masks and the attenuator mask. A new path or attenuator bit must be
// added here too, or SetPathMask would leave it set.
constexpr std::uint32_t kPathMaskBits = 0x60F8;
constexpr std::uint32_t kSwitchAMask = 0x0004;
constexpr std::uint32_t kSwitchBMask = 0x1000;
constexpr std::uint32_t kSwitchClockHz = 10'000'000;
constexpr std::uint32_t kDacClockHz = 5'000'000;
constexpr std::uint8_t kDacCommand = 0x0B;
constexpr std::uint16_t kDacInitialised = 0xA55A;
constexpr std::uint32_t kSwitchWaitUs = 200'000;
constexpr std::uint32_t kStartFrequency = 98'500'000;
constexpr std::uint32_t kTopFrequency = 3'000'000'000;
constexpr std::int32_t kAttenuatedList = 2;
constexpr std::int16_t kWalkEnded = -1;

constexpr std::uint16_t kBandRecord = 18018;
constexpr std::uint16_t kLevelRecord = 18016;
constexpr std::uint16_t kTestRecord = 18049;
constexpr std::uint8_t kRangeTextBase = 55;

// The test mask of the switches: a switch turned on replaces the other's
// bit; turned off, it leaves the other's bit if that one is on.
std::uint32_t switchMask(std::uint32_t mask, bool on, std::uint32_t own, std::uint32_t other, bool otherOn) {
    if (on) return (mask & ~other) | own;
    return otherOn ? (mask & ~own) | other : mask & ~(own | other);
}

CPreselector::TestList defaultList(std::uint32_t start, std::uint16_t count, std::int16_t expected) {
    CPreselector::TestList list;
    list.start = start;
    list.step = start;
    list.count = count;
    // Point k lies at (k + 1) × start: the first default list has 8, 16 and 24 MHz, the other two
    // run from 64 to 2,944 MHz.
    for (std::uint16_t k = 0; k < count; ++k) list.points[k] = {start + k * start, expected};
    return list;
}

}  // namespace

CPreselector::CPreselector() {
    bands_ = romdata::kPreselectorBands;
    lists_ = {defaultList(8'000'000, 3, 330), defaultList(64'000'000, 46, 340), defaultList(64'000'000, 46, 290)};
}

void CPreselector::Start() {
    CModuleAdc::Start();
    LoadCalibration();
    // The tracking table, group limits and segments are computed from the loaded records, so
    // LoadCalibration must come before them.
    trackingCount_ = BuildTrackingTable(bands_, tracking_);
    groups_.limits = {levels_[0].start, bands_[0].start, bands_[1].start, bands_[2].start,
                      bands_[3].start,  levels_[5].start, kTopFrequency};
    std::vector<TestPoint> points;
    // Lists 0 and 1 serve operation without the attenuator. List 2 stays out of the groups, as
    // GetNearestTestPoint reads it directly.
    for (std::int32_t l = 0; l < 2; ++l) {
        const TestList& list = lists_[static_cast<std::size_t>(l)];
        points.insert(points.end(), list.points.begin(), list.points.begin() + list.count);
    }
    GroupTestPoints(points, groups_);
    segmentCount_ = BuildSweepSegments(groups_.limits, segments_);
    Tune(kStartFrequency);
    SetTestSwitchA(0);
    SetTestSwitchB(0);
    // Also rewrites filter and DAC unconditionally, whereas Tune skips values it believes are
    // already set.
    SetAttenuator(0);
}

// Records of the identification memory, if there is one; each record's
// count is taken with its points only (a record that claims more points
// than the driver holds, or than it carries, leaves the table as it was).
void CPreselector::LoadCalibration() {
    RecordChain bands(reader);
    for (std::size_t i = 0; i < bands_.size(); ++i) {
        const std::optional<RecordView> record = bands.Next(kBandRecord);
        // Band numbers run from 2 to 5; a number outside them ends the loading of bands. TakeBand
        // relies on this check, because it subtracts 2 to get its array index.
        if (!record || record->u16(8) < 2 || record->u16(8) > 5) break;
        TakeBand(*record);
    }
    RecordChain levels(reader);
    for (std::size_t i = 0; i < levels_.size(); ++i) {
        const std::optional<RecordView> record = levels.Next(kLevelRecord);
        if (!record) break;
        TakeLevelTable(*record);
    }
    RecordChain tests(reader);
    for (std::size_t i = 0; i < lists_.size(); ++i) {
        const std::optional<RecordView> record = tests.Next(kTestRecord);
        if (!record) break;
        TakeTestList(*record);
    }
}

void CPreselector::TakeBand(const RecordView& record) {
    const std::size_t b = record.u16(8) - 2u;
    romdata::TrackingBand& band = bands_[b];
    band.start = record.u32(12);
    band.step = record.u32(16);
    const std::uint16_t count = record.u16(20);
    if (count < 1 || count > romdata::kTrackingValues || !record.holds(22, count)) return;
    band.count = count;
    std::copy_n(record.bytesAt(22), count, band.values.begin());
    // The frequency of the last tracking value, where path 5 begins. With a start of 1,000 MHz, a
    // step of 10 MHz and 101 values it is 2,000 MHz.
    if (b == 3) band3End_ = band.start + band.step * (count - 1u);
}

void CPreselector::TakeLevelTable(const RecordView& record) {
    const std::uint16_t number = record.u16(8);
    // Table numbers in the records start at 1, while the test lists below are numbered from 0.
    if (number < 1 || number > kLevelTables) return;
    LevelTable& table = levels_[number - 1u];
    table.coefficient = record.i16(10);
    table.reference = record.i16(12);
    table.offset = record.i16(14);
    table.start = record.u32(16);
    table.step = record.u32(20);
    const std::uint16_t count = record.u16(24);
    if (count < 1 || count >= kLevelPoints || !record.holds(26, count)) return;
    table.count = count;
    for (std::uint16_t i = 0; i < count; ++i) table.points[i] = record.i8(26 + i);
}

void CPreselector::TakeTestList(const RecordView& record) {
    const std::uint16_t number = record.u16(8);
    if (number >= kTestLists) return;
    TestList& list = lists_[number];
    list.coefficient = record.i16(10);
    list.reference = record.u32(12);
    list.start = record.u32(16);
    list.step = record.u32(20);
    const std::uint16_t count = record.u16(24);
    // Expected levels take two bytes each, hence twice the count.
    if (count < 1 || count > kTestListPoints || !record.holds(26, 2 * count)) return;
    list.count = count;
    for (std::uint16_t k = 0; k < count; ++k) list.points[k] = {list.start + k * list.step, record.i16(26 + 2 * k)};
}

std::uint16_t CPreselector::PathOf(std::uint32_t frequency) const {
    // Path 5 starts where the tracking values of the last band end. Below that, the search runs
    // from the highest band down, so the first start at or below the frequency decides; path 0 is
    // all that lies under the first band.
    if (frequency >= band3End_) return 5;
    for (std::uint16_t b = 4; b > 0; --b) {
        if (frequency >= bands_[b - 1u].start) return b;
    }
    return 0;
}

std::uint8_t CPreselector::TrackingAt(std::uint32_t frequency) const {
    // The table has one entry per MHz: 98.5 MHz reads entry 98. Frequencies past the table take
    // its last entry.
    return tracking_[std::min<std::uint32_t>(frequency / 1'000'000, kTrackingEntries - 1)];
}

std::int32_t CPreselector::Tune(std::uint64_t frequency) {
    tuned_ = static_cast<std::uint32_t>(frequency);
    atOrBelowLimit = tuned_ <= bandLimit ? 1 : 0;
    const std::uint16_t path = PathOf(tuned_);
    if (attenuator_ == 0) {
        // The filter is written on a path change alone, so retuning within a band costs at most a
        // DAC write.
        if (path != path_) {
            WriteFilter(kPathCodes[path]);
            // Entering path 0 with switch A on waits 200 ms before the test mask changes.
            if (path == 0 && switchA_ != 0) SettleTimer().Wait(kSwitchWaitUs);
            SetPathMask(kPathMasks[path]);
        }
        if (path >= 1 && path <= 4) {
            const std::uint8_t value = TrackingAt(tuned_);
            // A tracking value equal to the last one written is not sent again.
            if (value != lastDac_) WriteDac(value);
        }
    } else {
        WriteFilter(kAttenuatorCode);
        SetPathMask(kAttenuatorMask);
    }
    // Recorded even with the attenuator on, so that SetAttenuator(0) returns to the path of the
    // latest frequency.
    path_ = path;
    return 0;
}

void CPreselector::SetAttenuator(std::int32_t on) {
    if (on != 0) {
        attenuator_ = 1;
        WriteFilter(kAttenuatorCode);
        SetPathMask(kAttenuatorMask);
        return;
    }
    attenuator_ = 0;
    // A remembered path above 5 is no valid index into the code table, so the path is then worked
    // out from the tuned frequency.
    const std::uint16_t path = path_ <= 5 ? path_ : PathOf(tuned_);
    WriteFilter(kPathCodes[path]);
    // Tune sends no DAC value while the attenuator is on, so the value must be looked up afresh
    // for the frequency tuned meanwhile.
    if (path >= 1 && path <= 4) WriteDac(TrackingAt(tuned_));
    // On paths 0 and 5 this is the sole DAC write here, and it repeats the last value.
    WriteDacBytes(static_cast<std::uint8_t>(lastDac_));
    SetPathMask(kPathMasks[path]);
}

void CPreselector::SetTestSwitchA(std::int32_t on) {
    switchA_ = on != 0 ? 1 : 0;
    // The mask is worked out from the current one but installed after the switch has been written
    // and has had its 200 ms.
    const std::uint32_t mask = switchMask(testMask, switchA_ != 0, kSwitchAMask, kSwitchBMask, switchB_ != 0);
    WriteSwitches();
    SettleTimer().Wait(kSwitchWaitUs);
    SetTestMask(mask);
}

void CPreselector::SetTestSwitchB(std::int32_t on) {
    switchB_ = on != 0 ? 1 : 0;
    const std::uint32_t mask = switchMask(testMask, switchB_ != 0, kSwitchBMask, kSwitchAMask, switchA_ != 0);
    WriteSwitches();
    SetTestMask(mask);
}

void CPreselector::SetSwitchesCD(std::int32_t mode) {
    // Mode 0 turns both off, 1 turns C on and 2 turns D on, so they are not on together. Another
    // mode keeps their state and writes the byte again.
    if (mode >= 0 && mode <= 2) {
        switchC_ = mode == 1 ? 1 : 0;
        switchD_ = mode == 2 ? 1 : 0;
    }
    WriteSwitches();
}

std::int32_t CPreselector::CheckSwitchTestPoints() {
    std::int32_t passed = 1;
    for (const std::int32_t channel : {2, 3, 4}) {
        CTestPoint* point = TestPointOnChannel(channel);
        if (point == nullptr) return 0;
        // A non-null answer counts as a failure. The loop goes on after it, so the remaining
        // points are checked as well; a channel without a test point ends it with 0.
        if (point->Check(testMask) != nullptr) passed = 0;
    }
    return passed;
}

std::int32_t CPreselector::TemperatureTerm(std::int32_t coefficient, std::int32_t reference) const {
    // The coefficient is per 10,000 and the division truncates toward zero: 10 degrees above the
    // reference with 2,500 gives 2, and 10 below gives -2.
    return (temperature - reference) * coefficient / 10'000;
}

std::int32_t CPreselector::ListTerm(std::int32_t list) const {
    const TestList& l = lists_[static_cast<std::size_t>(list)];
    return TemperatureTerm(l.coefficient, static_cast<std::int32_t>(l.reference));
}

// The table of the frequency range (table 6 while the attenuator is on).
// A table without step has one place; an index beyond its points takes its
// last point, and a table without points adds only its offset.
std::int32_t CPreselector::Correction(std::uint32_t frequency) const {
    std::size_t t = 0;
    if (attenuator_ != 0) {
        t = 6;
    } else {
        // Searches downwards for the highest table whose start is not above the frequency; table 0
        // is left when none matches.
        for (std::size_t candidate = 5; candidate > 0; --candidate) {
            if (frequency >= levels_[candidate].start) {
                t = candidate;
                break;
            }
        }
    }
    // Lower frequencies are treated as the start of table 0, which keeps the unsigned subtraction
    // below from wrapping for that table.
    frequency = std::max(frequency, levels_[0].start);
    const LevelTable& table = levels_[t];
    // With a start of 20 MHz and a step of 5 MHz, 33 MHz takes point 2. An offset of 100, a point
    // of -3 and a temperature term of 2 then add up to 99.
    const std::uint32_t index = table.step == 0 ? 0 : ((frequency - table.start) / table.step) & 0xFFFF;
    const std::int32_t point = table.count == 0 ? 0 : table.points[std::min<std::uint32_t>(index, table.count - 1u)];
    return table.offset + point + TemperatureTerm(table.coefficient, table.reference);
}

std::int32_t CPreselector::GetLevelCorrection(std::int32_t* out) {
    if (atOrBelowLimit != 0) {
        *out = 0;
        return 0;
    }
    // The raised frequency is stored, so GetNoiseFigure and SetAttenuator work with it until the
    // next Tune.
    tuned_ = std::max(tuned_, levels_[0].start);
    *out = Correction(tuned_);
    return 0;
}

std::int32_t CPreselector::GetGainCorrection(std::int32_t* out, std::uint64_t frequency) {
    *out = frequency <= bandLimit ? 0 : Correction(static_cast<std::uint32_t>(frequency));
    return 0;
}

std::int32_t CPreselector::GetNoiseFigure() {
    if (attenuator_ != 0) return 500;
    const bool aboveATable = std::any_of(levels_.begin() + 1, levels_.begin() + 6,
                                         [this](const LevelTable& table) { return tuned_ >= table.start; });
    return aboveATable || tuned_ >= 1'000'000 ? 145 : 300;
}

// The segment that holds the frequency ends at the next switch; with the
// attenuator on, no filter switches.
std::uint64_t CPreselector::NextSwitchFrequency(std::uint64_t frequency) {
    if (attenuator_ != 0 || segmentCount_ == 0) {
        segmentCursor_ = 0;
        return kTopFrequency;
    }
    // The cursor remembers the last segment found, so a rising sweep resumes there instead of
    // searching from the start. It is limited to the segments that exist.
    auto cursor = static_cast<std::int32_t>(std::min<std::uint32_t>(segmentCursor_, segmentCount_ - 1u));
    const SweepSegment& current = segments_[static_cast<std::size_t>(cursor)];
    // The sweep has gone back below the remembered segment, so the search starts over.
    if (cursor > 0 && frequency < current.end && frequency < current.start) cursor = 0;
    for (std::int32_t from : {cursor, 0}) {
        for (std::int32_t i = from; i < segmentCount_; ++i) {
            // The end is exclusive: a frequency equal to it belongs to the next segment, so the
            // answer lies above the given frequency.
            if (segments_[static_cast<std::size_t>(i)].end > frequency) {
                segmentCursor_ = static_cast<std::uint32_t>(i);
                return segments_[static_cast<std::size_t>(i)].end;
            }
        }
    }
    // The frequency is at or beyond the last end, so that end is the answer.
    segmentCursor_ = 0;
    return segments_[static_cast<std::size_t>(segmentCount_ - 1)].end;
}

std::int32_t CPreselector::GetNearestTestPoint(std::uint64_t frequency, std::uint64_t* testFrequency,
                                               std::int32_t* expected) {
    std::span<const TestPoint> points;
    std::int32_t term = 0;
    if (attenuator_ != 0) {
        const TestList& list = lists_[kAttenuatedList];
        points = std::span(list.points).first(list.count);
        term = ListTerm(kAttenuatedList);
    } else {
        const std::size_t group = std::min<std::size_t>(path_, kGroups - 1);
        points = std::span(groups_.points[group]).first(groups_.counts[group]);
        // The temperature term follows the path: list 0 for path 0, list 1 for the others.
        term = ListTerm(path_ == 0 ? 0 : 1);
    }
    if (points.empty()) {
        *testFrequency = 0;
        *expected = 0;
        return 0;
    }
    // The search and the comparison with the neighbour below need points in ascending order.
    const auto above = std::find_if(points.begin(), points.end(),
                                    [frequency](const TestPoint& p) { return p.frequency >= frequency; });
    const TestPoint* chosen = &points.back();
    if (above != points.end()) {
        chosen = &*above;
        // The lower neighbour wins only if strictly closer. Between 64 and 128 MHz, 90 MHz takes
        // 64 (26 against 38), while 96 MHz is a tie and takes 128. Above the last point, the last
        // one stays chosen.
        if (above != points.begin() && frequency - (above - 1)->frequency < above->frequency - frequency) {
            chosen = &*(above - 1);
        }
    }
    *testFrequency = chosen->frequency;
    *expected = chosen->expected + term;
    return 0;
}

std::uint64_t CPreselector::WalkPoint(std::int32_t* expected) {
    const TestPoint& point = lists_[static_cast<std::size_t>(walkList_)].points[static_cast<std::size_t>(walkPoint_)];
    *expected = static_cast<std::int16_t>(point.expected + ListTerm(walkList_));
    return point.frequency;
}

std::uint64_t CPreselector::EndWalk(std::int32_t* expected) {
    walkList_ = 0;
    walkPoint_ = kWalkEnded;
    *expected = 0;
    // Frequency 0 is the end mark for the caller.
    return 0;
}

std::uint64_t CPreselector::FirstTestPoint(std::int32_t* expected) {
    walkList_ = attenuator_ != 0 ? kAttenuatedList : 0;
    walkPoint_ = 0;
    // An empty list ends the walk at once instead of handing out an unfilled point.
    if (lists_[static_cast<std::size_t>(walkList_)].count == 0) return EndWalk(expected);
    return WalkPoint(expected);
}

// Without the attenuator: points 0 and 1 of list 0, then list 1; with it:
// list 2.
std::uint64_t CPreselector::NextTestPoint(std::int32_t* expected) {
    ++walkPoint_;
    if (attenuator_ != 0) {
        if (walkPoint_ >= lists_[static_cast<std::size_t>(walkList_)].count) return EndWalk(expected);
        return WalkPoint(expected);
    }
    // With the default lists the walk gives 8 and 16 MHz, then the 46 points from 64 to 2,944 MHz.
    // Running off list 1 raises the list number to 2, which the next check takes as the end, so
    // the attenuator's list is not entered.
    if ((walkList_ == 0 && walkPoint_ > 1) || walkPoint_ >= lists_[static_cast<std::size_t>(walkList_)].count) {
        ++walkList_;
        walkPoint_ = 0;
    }
    if (walkList_ > 1 || walkPoint_ >= lists_[static_cast<std::size_t>(walkList_)].count) return EndWalk(expected);
    return WalkPoint(expected);
}

std::int32_t CPreselector::CheckTestResults(CTestResults* results) {
    // The borders match PathOf, so range n covers the frequencies of path n and its error text is
    // 55 + n.
    const std::uint64_t limits[7] = {0, bands_[0].start, bands_[1].start, bands_[2].start, bands_[3].start,
                                     band3End_, 0x100000000ull};
    std::int32_t faulty = 0;
    for (std::uint8_t range = 0; range < 6; ++range) {
        // Subtracting 1 makes the upper limit inclusive without touching the next range; for the
        // last range it gives the highest 32-bit frequency.
        if (results->NonePassedInRange(limits[range], limits[range + 1] - 1) != 0) {
            results->AddError({receiver::kHardwareError, static_cast<std::uint8_t>(kRangeTextBase + range), 0});
            faulty = 1;
        }
    }
    return faulty;
}

std::int32_t CPreselector::ReadTestPoint(std::int32_t channel) {
    return Calibrated(ReadAdcChannel(kAdc, channel) >> 4);
}

// Bits outside the path group survive, among them those of switches A and B: mask 0x1010 with the
// new bit 0x2000 becomes 0x3000.
void CPreselector::SetPathMask(std::uint32_t bit) { SetTestMask(bit | (testMask & ~kPathMaskBits)); }

void CPreselector::WriteFilter(std::uint8_t code) {
    byteBusPort->SetClock(kSwitchClockHz);
    byteBusPort->WriteByte(kFilter, code);
}

// Bits 0 and 1 are switches A and B inverted.
void CPreselector::WriteSwitches() {
    // With all four off the byte is 3; turning D on makes it 11, and turning A on instead makes it
    // 2.
    switchByte_ = static_cast<std::uint8_t>((switchA_ == 0 ? 1 : 0) | (switchB_ == 0 ? 2 : 0) | switchC_ << 2 |
                                            switchD_ << 3);
    // The clock is set before each group of transfers because the DAC uses the same port at 5 MHz
    // and the switches at 10 MHz.
    byteBusPort->SetClock(kSwitchClockHz);
    byteBusPort->WriteByte(kSwitches, switchByte_);
}

void CPreselector::InitDac() {
    byteBusPort->SetClock(kDacClockHz);
    // Sends two zero bytes and a latch, twice over, before the first real value. The marker set
    // afterwards keeps WriteDacBytes from repeating this.
    for (int pass = 0; pass < 2; ++pass) {
        byteBusPort->WriteByte(kDac, 0);
        byteBusPort->WriteByte(kDac, 0);
        byteBusPort->Write(kLatch, nullptr, 0);
    }
    dacInitialised_ = kDacInitialised;
}

void CPreselector::WriteDacBytes(std::uint8_t value) {
    if (dacInitialised_ != kDacInitialised) InitDac();
    byteBusPort->SetClock(kDacClockHz);
    byteBusPort->WriteByte(kDac, kDacCommand);
    byteBusPort->WriteByte(kDac, value);
    // The latch transfer carries no data and must follow both the command and the value byte.
    byteBusPort->Write(kLatch, nullptr, 0);
}

void CPreselector::WriteDac(std::uint8_t value) {
    WriteDacBytes(value);
    // WriteDacBytes alone does not update this, so new values must go through here, or Tune would
    // compare against a stale one.
    lastDac_ = value;
}

namespace {

std::optional<CPreselector> thePreselector;

}  // namespace

CModule* CreatePreselectorModule(CModuleRegistry* registry, CIdMemory* reader, std::int32_t address,
                                 ModuleIdentity* identity) {
    // Destroys an earlier preselector and builds a new one in the same static storage, so pointers
    // to the earlier object are no longer valid.
    CPreselector& module = thePreselector.emplace();
    module.TakeFromFactory(registry, reader, address, *identity, "PRESELECTOR");
    return &module;
}

}  // namespace modules
