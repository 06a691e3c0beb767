/*
 * Tunes a receiver frontend by writing its synthesizer and DAC over a byte bus. Start reads the
 * calibration, builds the tables and loads the registers, and tuning relies on all of that. Tune
 * and TuneListEntry find the divider entry of a frequency, write the codes and the synthesizer
 * word, and share FinishTuning, which re-locks after a large step and remembers what the next
 * tuning compares with. Register contents are kept in member fields that take effect only when
 * their register is written. The sweep methods use the same tables and registers, and StartSweep
 * makes the next tuning re-lock.
 */
#include "modules/analog/frontend1_module.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "modules/analog/adc_reading.h"
#include "modules/analog/calibration_tables.h"
#include "modules/identification/record_view.h"

namespace modules {
namespace {

constexpr std::uint32_t kSynthesizerClockHz = 10'000'000;
constexpr std::uint32_t kDacClockHz = 3'200'000;
// Indexed by band. Each code clears one of bits 4 to 6 (bit 4 for band 0, bit 5 for band 1, bit 6
// for band 2), and Register3Byte2 places it unshifted.
constexpr std::uint8_t kBandCodes[3] = {0x60, 0x50, 0x30};
constexpr std::uint32_t kBandTestMask = 0x100;  // << band
constexpr std::int32_t kTuningTolerance = 25;
// The same window as kTuningTolerance on the scale of GetTestLimits, which has 8 units to a
// pre-tune step: 8 x 25 = 200.
constexpr std::int32_t kTestLimitTolerance = 200;
constexpr std::int32_t kSweepLimitMaximum = 2040;
constexpr std::uint32_t kSmallStepMhz = 10;
constexpr std::uint32_t kListSettleUs = 900;
constexpr std::uint32_t kBusyWaitMarginUs = 100;

constexpr std::uint16_t kBandRecord = 18001;
constexpr std::uint16_t kDacDefaultRecord = 18002;
constexpr std::uint16_t kIfResponseRecord = 18007;
constexpr std::uint16_t kLevelCorrectionRecord = 18016;
constexpr std::int32_t kBandRecords = 3;
constexpr std::int32_t kDacRecords = 8;

constexpr std::array<std::uint16_t, 8> kDacDefaults = {111, 99, 0, 0, 0, 111, 0, 123};
// In MHz of the synthesizer, not of the received frequency: the first edge becomes tableBase_,
// which is subtracted from mhzOf.
constexpr std::array<std::uint16_t, 4> kBandEdges = {3400, 4600, 5600, 6600};

// 192,000,000 x 2^36 and 64 x 384,000,000.
constexpr std::uint64_t kWordNumerator = 0xB71B000000000000ull;
constexpr std::uint64_t kWordLimit = 24'576'000'000ull;

// R = 6 has the code 2 and gives 0x40; the code fills bits 5 to 7 of its register byte.
std::uint8_t rCodeBits(std::uint16_t rCode) { return static_cast<std::uint8_t>((rCode & 7) << 5); }

// The pre-tune's divider term: -1 for R = 4 down to -5 for R = 11.
std::int16_t rTermOf(std::uint32_t r) { return static_cast<std::int16_t>(192 / r / 9 - 6); }

std::uint32_t mhzOf(std::uint64_t synthesizerHz) {
    // Halving first lets frequencies just below 2^33 Hz fit in 32 bits: 7,000,000,000 becomes
    // 3,500,000,000 and gives 7000.
    return static_cast<std::uint32_t>(synthesizerHz >> 1) / 500'000;
}

// A conversion that cannot overflow: NaN gives 0, values beyond the
// type's range its nearest end.
template <typename Integer>
Integer saturating(double value) {
    if (!(value == value)) return 0;
    if (value <= static_cast<double>(std::numeric_limits<Integer>::min())) return std::numeric_limits<Integer>::min();
    // The largest 64-bit integer rounds up to a power of two as a double, so the comparison has to
    // include equality; otherwise that value would reach the cast, which is undefined for it.
    if (value >= static_cast<double>(std::numeric_limits<Integer>::max())) return std::numeric_limits<Integer>::max();
    return static_cast<Integer>(value);
}

}  // namespace

// N and R must not be 0. For example, S = 3,792,000,000 with N = 20 and R = 4 gives f2 =
// 3,840,000,000 and q = 12,288,000,000; the quotient is then 2^30 and the word 2^33.
std::uint64_t SynthesizerWord(std::uint64_t s, std::uint32_t n, std::uint32_t r) {
    const std::uint64_t f2 = s + 192'000'000 / r;
    const std::uint64_t q = (f2 << 6) / n;
    // A divider pair that cannot reach S has no word.
    if (q >= kWordLimit) return 0;
    return (kWordNumerator / (kWordLimit - q)) << 3;
}

CFrontend1::CFrontend1() {
    pretuneBands_.bands = romdata::kFrontend1Pretune;
    pretuneBands_.edges = kBandEdges;
    dacValues_ = kDacDefaults;
    // Points at a member of this object, so a copied module would go on using the first one's
    // table.
    selected_ = &normal_;
}

void CFrontend1::Start() {
    CModuleAdc::Start();
    if (CTestPoint* tuningVoltage = TestPointOnChannel(kTuningVoltageChannel)) {
        // Drops the limits that the point holds after the base start and leaves a single one of
        // the computed kind.
        tuningVoltage->limitCount = 0;
        tuningVoltage->selectedEntry = -1;
        const TestLimit computed = TestLimit::of(TestLimit::kComputed, 0, 0);
        tuningVoltage->AddLimit(computed.bytes);
    }
    // No band is 0xFFFF, so the first tuning counts as a large step at whatever frequency and goes
    // through the re-lock.
    lastMhz_ = lastN_ = lastBand_ = lastR_ = 0xFFFF;
    listSettle_.Prepare(kListSettleUs);
    // The prepared timer runs 100 us shorter than lockTime_, which therefore must not be below
    // that margin.
    listLock_.Prepare(lockTime_ - kBusyWaitMarginUs);
    ExpandSynthesizerTable(romdata::kNormalSynthesizerTable, normal_);
    ExpandSynthesizerTable(romdata::kCoarseSynthesizerTable, coarse_);
    selected_ = &normal_;
    LoadCalibration();
    // Taken after LoadCalibration, since a record may have replaced the first edge.
    tableBase_ = pretuneBands_.edges[0];
    WriteRegister3();
    for (std::uint8_t channel = 0; channel < dacValues_.size(); ++channel) {
        WriteDac(channel, static_cast<std::uint8_t>(dacValues_[channel]));
    }
    InitSynthesizer();
    // Needs the reference temperatures and coefficients from the records, and sets the terms that
    // PretuneAt adds, so it has to run before the first tuning.
    ReadTemperature();
}

// Records from the identification memory, each leaving the defaults in
// force where it is missing or holds fewer points than it counts.
void CFrontend1::LoadCalibration() {
    RecordChain bands(reader);
    for (std::int32_t b = 0; b < kBandRecords; ++b) {
        const std::optional<RecordView> record = bands.Next(kBandRecord);
        // Records are matched to bands by their order in the chain, so the first missing one
        // leaves this band and those after it on their defaults.
        if (!record) break;
        romdata::PretuneBand& band = pretuneBands_.bands[static_cast<std::size_t>(b)];
        pretuneBands_.edges[static_cast<std::size_t>(b)] = record->u16(10);
        temperatureCoefficient_[static_cast<std::size_t>(b)] = record->u16(14);
        referenceMilli_[static_cast<std::size_t>(b)] = record->u16(16) * 1000;
        band.firstPoint = record->u16(18);
        band.step = record->u16(20);
        const std::uint16_t count = record->u16(22);
        // The count is checked against the array and the record before the copy, because it comes
        // from the memory itself.
        if (count <= romdata::kPretunePoints && record->holds(24, count)) {
            std::copy_n(record->bytesAt(24), count, band.values.begin());
        }
        // Each record gives its band's lower edge and only the last also the upper one, so
        // edges[3] changes only when all three records are present.
        if (b == kBandRecords - 1) pretuneBands_.edges[3] = record->u16(12);
    }
    const auto takePoints = [](const RecordView& record, PointTable& table, std::span<std::int8_t> points) {
        table.start = record.u32(16);
        table.step = record.u32(20);
        const std::uint16_t count = record.u16(24);
        if (count == 0 || count > points.size() || !record.holds(26, count)) return;
        table.count = count;
        for (std::uint16_t i = 0; i < count; ++i) points[i] = record.i8(26 + i);
    };
    if (const std::optional<RecordView> level = RecordChain(reader).Next(kLevelCorrectionRecord)) {
        takePoints(*level, levelPoints_, levelPointValues_);
    }
    if (const std::optional<RecordView> response = RecordChain(reader).Next(kIfResponseRecord)) {
        takePoints(*response, ifPoints_, ifPointValues_);
    }
    RecordChain dacs(reader);
    for (std::int32_t i = 0; i < kDacRecords; ++i) {
        const std::optional<RecordView> record = dacs.Next(kDacDefaultRecord);
        if (!record) break;
        const std::uint16_t channel = record->u16(8);
        // The channel is named in the record, so the order of the records does not matter; a later
        // record for the same channel wins, and one for a channel beyond the array is ignored.
        if (channel < dacValues_.size()) dacValues_[channel] = record->u16(18);
    }
    BuildTables();
}

void CFrontend1::BuildTables() {
    // The steps are turned into units of 100 kHz. An entry every 10 units is one per MHz, the step
    // by which LevelAt indexes; an entry every 5 units is one per 500 kHz, the step of the search
    // below.
    pretuneCount_ = BuildPretuneTable(pretuneBands_, pretuneTable_);
    levelCount_ = BuildCorrectionTable(std::span(levelPointValues_).first(levelPoints_.count),
                                       static_cast<std::int32_t>(levelPoints_.step / 100'000), 10, levelTable_);
    ifCount_ = BuildCorrectionTable(std::span(ifPointValues_).first(ifPoints_.count),
                                    static_cast<std::int32_t>(ifPoints_.step / 100'000), 5, ifTable_);
    // The correction at the first point above the first IF.
    ifCorrection_ = 0;
    for (std::int32_t i = 0; i < ifCount_; ++i) {
        // The comparison is strict: an entry exactly at the first IF is passed over for the next
        // one. With no entry above it the correction stays 0.
        if (ifPoints_.start + static_cast<std::uint64_t>(i) * 500'000 > kFirstIfHz) {
            ifCorrection_ = ifTable_[static_cast<std::size_t>(i)];
            break;
        }
    }
}

void CFrontend1::InitSynthesizer() {
    // The last byte of each synthesizer write is the register number, here 7.
    for (const std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0xFF}, std::uint8_t{0x00}}) {
        WriteRegister({value, 7});
    }
    WriteRegister0(true);
    WriteRegister({0, 0, 0, 0, 1});
    WriteRegister3();
    WriteRegister({static_cast<std::uint8_t>(u0_ | u1_ << 1 | u2_ << 2 | u5_ << 5 | u6_ << 6),
                   static_cast<std::uint8_t>((fieldV_ & 7) | u8_ << 3 | u9_ << 4 | u10_ << 5), 6});
    WriteRegister({0, 8});
    WriteRegister({static_cast<std::uint8_t>((fieldW_ & 0x0F) | (flagX_ & 1) << 3), 9});
}

// A tuning to the word and codes the synthesizer holds already (the
// frequency tuned last) writes nothing, and nothing moves that would have to
// settle: it returns at once.
std::int32_t CFrontend1::Tune(std::uint64_t frequency) {
    tunedFrequency_ = static_cast<std::uint32_t>(frequency);
    // In sweep mode the frequency is only noted, for the noise figure and level answers, and the
    // hardware is left alone.
    if (sweepMode_ != 0) return 0;
    const std::uint64_t s = frequency + kFirstIfHz;
    const Lookup at = LookUp(s);
    const auto rCode = static_cast<std::uint16_t>(at.entry.r - 4);
    const std::uint64_t word = SynthesizerWord(s, at.entry.n, at.entry.r);
    // The large-step test matters after a sweep: StartSweep resets the remembered values, so even
    // an equal word is written again and re-locked.
    if (word == word_ && band_ == at.entry.band && rCode_ == rCode && !IsLargeStep(at.mhz, at.entry)) return 0;
    MergeCodes(at.entry.band, rCode, kBandCodes[at.entry.band], rCodeBits(rCode));
    WriteRegister3Short();
    word_ = word;
    WriteWord();
    // The pre-tune table has one entry per 10 MHz: with a base of 3400, a synthesizer at 4255 MHz
    // has index 855 and pre-tune entry 85.
    return FinishTuning(at, at.index / 10, false);
}

void CFrontend1::PrepareTuneList(std::int32_t count, const std::uint32_t* frequencies) {
    // Set to 0 first and to the new count last, so that TuneListEntry refuses every index while
    // the entries are being replaced.
    preparedCount_ = 0;
    for (std::int32_t i = 0; i < std::clamp(count, 0, kMaxPreparedTunings); ++i) {
        const std::uint64_t s = std::uint64_t{frequencies[i]} + kFirstIfHz;
        const std::uint32_t index = mhzOf(s) - tableBase_;
        const SynthesizerEntry& entry = EntryAt(index);
        // The word and the codes come from the table selected now, while TuneListEntry looks the
        // entry up again by index. After another table is selected, the list must be prepared
        // anew.
        prepared_[static_cast<std::size_t>(i)] = {frequencies[i],
                                                  index,
                                                  index / 10,
                                                  SynthesizerWord(s, entry.n, entry.r),
                                                  kBandCodes[entry.band],
                                                  rCodeBits(static_cast<std::uint16_t>(entry.r - 4))};
    }
    preparedCount_ = std::clamp(count, 0, kMaxPreparedTunings);
}

// Nothing is computed: the codes and the word are the prepared ones, and
// the waits run on the two prepared timers. The settle wait is left
// running for WaitListSettled.
std::int32_t CFrontend1::TuneListEntry(std::int32_t index) {
    // An index outside the prepared list writes nothing and answers 0, the same as a small step.
    if (index < 0 || index >= preparedCount_) return 0;
    const PreparedTuning& tuning = prepared_[static_cast<std::size_t>(index)];
    tunedFrequency_ = tuning.frequency;
    const SynthesizerEntry& entry = EntryAt(tuning.index);
    const Lookup at{tuning.index + tableBase_, tuning.index, entry};
    MergeCodes(entry.band, static_cast<std::uint16_t>(entry.r - 4), tuning.bandCode, tuning.rCode);
    WriteRegister3Short();
    word_ = tuning.word;
    WriteWord();
    return FinishTuning(at, tuning.index10, true);
}

// Belongs after TuneListEntry, which restarts this timer; the caller may do other work between the
// two while the synthesizer settles.
void CFrontend1::WaitListSettled() { listSettle_.Complete(); }

// Steps shared by tuning and list tuning once the word is written: the
// pre-tune, the re-lock of a large step, the settle wait and what the next
// tuning compares with.
std::int32_t CFrontend1::FinishTuning(const Lookup& at, std::uint32_t index10, bool list) {
    // Must be set before PretuneAt, which adds it to the table value.
    rTerm_ = rTermOf(at.entry.r);
    pretune_ = PretuneAt(index10, at.entry.band);
    std::int32_t result = 0;
    if (IsLargeStep(at.mhz, at.entry)) {
        result = 1;
        // The fast-lock flag is a bit of register 3, so it acts only through the short writes: on
        // after the DAC has the new pre-tune, held for the lock time, then off again.
        fastLock_ = 1;
        WriteDac(0, pretune_);
        WriteRegister3Short();
        if (list) {
            listLock_.Restart();
            listLock_.Complete();
        } else {
            settle_.Wait(lockTime_);
        }
        fastLock_ = 0;
        WriteRegister3Short();
    }
    if (list) {
        listSettle_.Restart();
    } else {
        // The bookkeeping below runs inside the settle time; Complete at the end waits only for
        // what is left of it.
        settle_.Begin(settleTime_);
    }
    // Has to come before lastBand_ is updated, because it compares the new band with the old one.
    FollowBand(at.entry.band);
    lastMhz_ = static_cast<std::uint16_t>(at.mhz);
    dacValues_[0] = pretune_;
    lastBand_ = at.entry.band;
    lastN_ = at.entry.n;
    lastR_ = at.entry.r;
    if (!list) settle_.Complete();
    return result;
}

CFrontend1::Lookup CFrontend1::LookUp(std::uint64_t synthesizerHz) const {
    const std::uint32_t mhz = mhzOf(synthesizerHz);
    // A frequency below the base wraps to a large index: 3300 MHz with a base of 3400 gives
    // 65,436, which EntryAt turns into the closing entry.
    const std::uint32_t index = (mhz - tableBase_) & 0xFFFF;
    return {mhz, index, EntryAt(index)};
}

// The table base comes from calibration: an index beyond the expanded
// table takes its closing entry.
const SynthesizerEntry& CFrontend1::EntryAt(std::uint32_t index) const {
    // Without the maximum, an empty table's count of 0 would give -1 and so the largest unsigned
    // index.
    const auto last = static_cast<std::uint32_t>(std::max(selected_->count - 1, 0));
    return selected_->entries[std::min(index, last)];
}

std::uint8_t CFrontend1::PretuneAt(std::uint32_t index10, std::uint16_t band) const {
    const std::uint8_t base = pretuneTable_[std::min<std::uint32_t>(index10, kPretuneEntries - 1)];
    // A table value of 120 with a temperature term of -2 and R = 4, whose term is -1, gives 117.
    return static_cast<std::uint8_t>(base + temperatureTerm_[band] + rTerm_);
}

// Changes only the member fields; the synthesizer gets the codes with the next write of register
// 3.
void CFrontend1::MergeCodes(std::uint16_t band, std::uint16_t rCode, std::uint8_t bandCode, std::uint8_t rBits) {
    band_ = band;
    rCode_ = rCode;
    bandCodeBits_ = bandCode;
    rCodeBits_ = rBits;
}

bool CFrontend1::IsLargeStep(std::uint32_t mhz, const SynthesizerEntry& entry) const {
    // The difference is taken in 16 bits and read as signed, so falling steps count like rising
    // ones. A step of exactly 10 MHz is still small and one of 11 is large; a change of N or band
    // is large at any distance, a change of R alone is not.
    const auto step = static_cast<std::int16_t>(static_cast<std::uint16_t>(mhz - lastMhz_));
    return std::abs(step) > static_cast<std::int32_t>(kSmallStepMhz) || entry.n != lastN_ || entry.band != lastBand_;
}

void CFrontend1::FollowBand(std::uint16_t band) {
    if (band != lastBand_) SetTestMask(kBandTestMask << band);
}

std::int32_t CFrontend1::GetNoiseFigure() { return tunedFrequency_ < 1'000'000 ? 300 : 180; }

std::int32_t CFrontend1::LevelAt(std::uint64_t frequency) const {
    // One entry per whole MHz, so 433,920,000 Hz uses entry 433. Frequencies above 3 GHz share
    // entry 3000, which the table must therefore have.
    const std::uint64_t index = frequency <= 3'000'000'000ull ? frequency / 1'000'000 : 3000;
    return levelTable_[static_cast<std::size_t>(index)] + ifCorrection_;
}

std::int32_t CFrontend1::GetLevelCorrection(std::int32_t* out) {
    *out = LevelAt(tunedFrequency_);
    return 0;
}

std::int32_t CFrontend1::GetGainCorrection(std::int32_t* out, std::uint64_t frequency) {
    *out = LevelAt(frequency);
    return 0;
}

std::uint16_t CFrontend1::ReadAdcChannel(std::int32_t device, std::int32_t channel) {
    return ReadSettledAdcChannel(*this, device, channel);
}

// The shift keeps the upper ten bits of the 16-bit conversion, a value from 0 to 1023.
std::int32_t CFrontend1::ReadTestPoint(std::int32_t channel) { return Calibrated(ReadAdcChannel(kAdc, channel) >> 6); }

void CFrontend1::GetTestLimits(std::int32_t channel, std::int32_t* minimum, std::int32_t* maximum) {
    // For other channels both outputs stay as the caller set them.
    if (channel != kTuningVoltageChannel) return;
    if (sweepMode_ != 0) {
        *minimum = 0;
        *maximum = kSweepLimitMaximum;
        return;
    }
    // The divider term is taken out of the pre-tune again: a pre-tune of 120 with a term of -1
    // gives the centre 968 and limits of 768 and 1168.
    const std::int32_t centre = 8 * (pretune_ - rTerm_);
    *minimum = centre - kTestLimitTolerance;
    *maximum = centre + kTestLimitTolerance;
}

std::int32_t CFrontend1::CheckTuningVoltage(std::int16_t* expected, std::int16_t* measured,
                                            std::int16_t* difference) {
    SettleTimer().Wait(adcSettling_);
    *expected = static_cast<std::int16_t>(pretune_ - rTerm_);
    *measured = static_cast<std::int16_t>((ReadAdcChannel(kAdc, kTuningVoltageChannel) >> 6) >> 1);
    *difference = static_cast<std::int16_t>(*measured - *expected);
    // Differences of exactly 25 either way still pass; 1 means the voltage is out of tolerance.
    return (*difference > kTuningTolerance || *difference < -kTuningTolerance) ? 1 : 0;
}

// The reading is in 0.1 K; a reading outside -50 to +120 degrees is taken
// as 25 degrees.
std::int32_t CFrontend1::ReadTemperature() {
    // A reading of 2981, or 298.1 K, gives 298,100 - 273,000 = 25,100 thousandths of a degree
    // Celsius.
    std::int64_t milli = std::int64_t{ReadTestPoint(kTemperatureChannel)} * 100 - 273'000;
    if (milli < -50'000 || milli > 120'000) milli = 25'000;
    temperatureMilli_ = static_cast<std::int32_t>(milli);
    for (std::size_t b = 0; b < temperatureTerm_.size(); ++b) {
        // The difference is in tenths of a degree: 35 degrees against a reference of 25 gives 100,
        // and a coefficient of 2000 makes that a term of 2. The terms change only here, so the
        // pre-tune follows the temperature of the last call.
        const std::int32_t hundredths = (temperatureMilli_ - referenceMilli_[b]) / 100;
        temperatureTerm_[b] = static_cast<std::int8_t>(hundredths * temperatureCoefficient_[b] / 100'000);
    }
    return temperatureMilli_;
}

// Row starts as receive frequencies; the cursor makes rising searches
// cheap and is reset when the frequency falls below the rows it passed.
std::uint64_t CFrontend1::NextSwitchFrequency(std::uint64_t frequency) {
    const std::span<const romdata::SynthesizerTableRow> rows = selected_->rows;
    const auto count = static_cast<std::uint32_t>(rows.size());
    if (count == 0) return 0;
    const auto startOf = [&rows](std::uint32_t row) {
        // Signed, because a row that starts below the first IF has a negative receive frequency.
        return static_cast<std::int64_t>(rows[row].start) * 1'000'000 - static_cast<std::int64_t>(kFirstIfHz);
    };
    const auto f = static_cast<std::int64_t>(std::min<std::uint64_t>(frequency, std::numeric_limits<std::int64_t>::max()));
    std::uint32_t cursor = std::min(switchCursor_, count - 1);
    // The cursor stays while the frequency lies between the previous row's start and its own,
    // since its row is then still the next switch. Only a frequency below both sends the search
    // back to row 0.
    if (cursor > 0 && f < startOf(cursor) && f < startOf(cursor - 1)) cursor = 0;
    // The second pass starts at row 0 and runs when no row from the cursor on starts above the
    // frequency.
    for (std::uint32_t pass = 0, from = cursor; pass < 2; ++pass, from = 0) {
        for (std::uint32_t row = from; row < count; ++row) {
            if (startOf(row) > f) {
                switchCursor_ = row;
                return static_cast<std::uint64_t>(startOf(row));
            }
        }
    }
    // With no row above the frequency the last row's start is returned, so a result that is not
    // above the argument means that no switch follows.
    return static_cast<std::uint64_t>(startOf(count - 1));
}

void CFrontend1::SetSweepMode(std::int32_t on) {
    const bool sweeping = on != 0;
    fieldC_ = sweeping ? 0 : 0x17;
    fieldA_ = 0;
    fieldB_ = sweeping ? 0 : 0x0F;
    sweepBit_ = sweeping ? 1 : 0;
    q1_ = sweeping ? 0 : 1;
    p0_ = 1;
    // From here on Tune only notes its frequency, and GetTestLimits gives the wide sweep limits.
    sweepMode_ = sweeping ? 1 : 0;
    WriteRegister0(false);
    WriteRegister3();
}

void CFrontend1::SelectSweepTable(std::int32_t on) {
    // Changes what EntryAt reads for later tunings as well. The two bits set below are part of
    // register 3 and reach the synthesizer only with its next write.
    selected_ = on != 0 ? &coarse_ : &normal_;
    q0_ = 1;
    p3_ = 1;
}

// The divider ratio of a sweep point at synthesizer frequency x with offset
// h: P / (P - 384,000,000 - 2R(x - h)), P = N x R x 768,000,000, with N and
// R of x's entry.
double CFrontend1::SweepRatio(std::uint64_t x, std::uint64_t h) const {
    const SynthesizerEntry& entry = EntryAt((mhzOf(x) - tableBase_) & 0xFFFF);
    const std::int64_t p = std::int64_t{entry.n} * entry.r * 768'000'000;
    const std::int64_t below = p - 384'000'000 - 2 * std::int64_t{entry.r} * (static_cast<std::int64_t>(x) - static_cast<std::int64_t>(h));
    // With h = 0 this is the ratio that SynthesizerWord forms in integers: N = 20, R = 4 and x =
    // 3,792,000,000 give 61,440,000,000 / 30,720,000,000 = 2, and 2 x 2^32 is the same word, 2^33.
    return static_cast<double>(p) / static_cast<double>(below);
}

// The same ratio for a point between whole hertz; the argument's type selects the overload, as in
// ComputeSweepSegment.
double CFrontend1::SweepRatio(double x, std::uint64_t h) const {
    const SynthesizerEntry& entry = SweepEntry(x);
    const double p = static_cast<double>(std::int64_t{entry.n} * entry.r * 768'000'000);
    return p / (p - 384'000'000.0 - 2.0 * entry.r * (x - static_cast<double>(h)));
}

const SynthesizerEntry& CFrontend1::SweepEntry(double x) const {
    // Saturating because x may be infinite when the step was divided by 0; a plain cast would be
    // undefined there.
    const std::uint32_t mhz = saturating<std::uint32_t>(std::floor(x / 1'000'000.0));
    return EntryAt((mhz - tableBase_) & 0xFFFF);
}

void CFrontend1::ComputeSweepSegment(std::uint64_t start, std::uint64_t end, std::uint64_t h, std::uint64_t s,
                                     std::uint32_t k, std::uint64_t* word, std::int32_t* ramp, std::int32_t* count,
                                     std::uint16_t* n, std::uint16_t* r) {
    constexpr double k2To40 = 1099511627776.0;
    constexpr double k2To32 = 4294967296.0;
    const std::uint64_t a = start + kFirstIfHz;
    const double q = SweepRatio(a, h);
    *n = EntryAt((mhzOf(a) - tableBase_) & 0xFFFF).n;
    // With s = 1,000,000 and k = 1000 the step t is 1000 Hz, and a span of 500,000 Hz with h = 0
    // then gives a count of 1000.
    const double t = static_cast<double>(s) / static_cast<double>(k);
    const double next = static_cast<double>(a) + t;
    // The ratio is not linear in the frequency, so the ramp is its change over the first step. It
    // is scaled by 2^40, 256 times finer than the word's 2^32. R is taken from the entry of this
    // next point, N from that of the start.
    const double v = SweepRatio(next, h);
    *ramp = saturating<std::int32_t>((v - q) * k2To40);
    *count = saturating<std::int32_t>(static_cast<double>(2 * (end - start + h)) / t);
    *word = saturating<std::uint64_t>(q * k2To32);
    *r = SweepEntry(next).r;
}

void CFrontend1::StartSweep(std::uint64_t start, std::uint64_t word, std::uint32_t ramp, std::uint16_t,
                            std::uint16_t r) {
    tunedFrequency_ = static_cast<std::uint32_t>(start);
    const Lookup at = LookUp(start + kFirstIfHz);
    // R comes from the caller, as ComputeSweepSegment chose it, and may differ from the R of the
    // start's own entry.
    const auto rCode = static_cast<std::uint16_t>((r - 4) & 7);
    MergeCodes(at.entry.band, rCode, kBandCodes[at.entry.band], rCodeBits(rCode));
    WriteRegister3Short();
    word_ = word;
    WriteWord();
    // Unlike FinishTuning this re-locks at every start, without asking whether the step is large.
    fastLock_ = 1;
    rTerm_ = rTermOf(rCode + 4u);
    pretune_ = PretuneAt(at.index / 10, at.entry.band);
    WriteDac(0, pretune_);
    WriteRegister3Short();
    settle_.Wait(lockTime_);
    fastLock_ = 0;
    WriteRegister3Short();
    settle_.Begin(settleTime_);
    FollowBand(at.entry.band);
    // The ramp follows the lock wait, so that the synthesizer stands at the start frequency before
    // it gets the slope; the most significant byte goes first.
    WriteRegister({static_cast<std::uint8_t>(ramp >> 24), static_cast<std::uint8_t>(ramp >> 16),
                   static_cast<std::uint8_t>(ramp >> 8), static_cast<std::uint8_t>(ramp), 1});
    // After a sweep the synthesizer no longer stands where a tuning left it, so these values force
    // the next tuning through the re-lock.
    lastN_ = lastMhz_ = lastR_ = 0xFFFF;
    dacValues_[0] = pretune_;
    lastBand_ = at.entry.band;
    settle_.Complete();
}

std::uint8_t CFrontend1::Register3Byte1() const {
    // The single bits are not masked, so each of these fields must hold 0 or 1, or it would spill
    // into its neighbours.
    return static_cast<std::uint8_t>(p0_ | fastLock_ << 1 | p2_ << 2 | p3_ << 3 | p4_ << 4 | rCodeBits_);
}

std::uint8_t CFrontend1::Register3Byte2() const {
    return static_cast<std::uint8_t>(q0_ | q1_ << 1 | q2_ << 2 | q3_ << 3 | bandCodeBits_ | q7_ << 7);
}

void CFrontend1::WriteRegister(std::initializer_list<std::uint8_t> bytes, bool setClock) {
    // WriteDac leaves the port at the DAC's clock. Passing false is therefore right only when the
    // last transfer was one to the synthesizer.
    if (setClock) byteBusPort->SetClock(kSynthesizerClockHz);
    byteBusPort->Write(kSynthesizer, bytes.begin(), static_cast<std::int32_t>(bytes.size()));
}

// Leaves out the leading zero byte of the full write; the register number still comes last.
void CFrontend1::WriteRegister3Short() { WriteRegister({Register3Byte1(), Register3Byte2(), 3}); }

void CFrontend1::WriteRegister3() { WriteRegister({0, Register3Byte1(), Register3Byte2(), 3}); }

void CFrontend1::WriteRegister0(bool setClock) {
    WriteRegister({static_cast<std::uint8_t>((fieldA_ & 7) | (fieldB_ & 0x0F) << 3 | sweepBit_ << 7), fieldC_, 0},
                  setClock);
}

void CFrontend1::WriteWord() {
    // The word goes out as 48 bits, the upper three bytes to register 5 first: 2^33 sends 0x00,
    // 0x02, 0x00 there and zeros to register 4.
    const auto byte = [this](int shift) { return static_cast<std::uint8_t>(word_ >> shift); };
    WriteRegister({byte(40), byte(32), byte(24), 5});
    WriteRegister({byte(16), byte(8), byte(0), 0, 4});
}

void CFrontend1::WriteDac(std::uint8_t channel, std::uint8_t value) {
    byteBusPort->SetClock(kDacClockHz);
    const std::uint8_t bytes[2] = {channel, value};
    byteBusPort->Write(kDac, bytes, 2);
}

namespace {

std::optional<CFrontend1> theFrontend1;

}  // namespace

CModule* CreateFrontend1Module(CModuleRegistry* registry, CIdMemory* reader, std::int32_t address,
                               ModuleIdentity* identity) {
    // Any module from an earlier call is destroyed here, so one exists at a time. The storage is
    // static: the caller must not delete the pointer it gets.
    CFrontend1& module = theFrontend1.emplace();
    module.TakeFromFactory(registry, reader, address, *identity, "FRONTEND 1");
    return &module;
}

}  // namespace modules
