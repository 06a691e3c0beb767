/*
 * Turns the calibration records in the modules' identification memories into gains and adds them
 * up along the receive path. The constructor finds each module by bus and address and hands its
 * memory to that module's reader; what a reader does not fill keeps its default. The Tenths
 * methods then work out each module's share in 0.1 dB, and toPanorama and toIfProcessor sum the
 * shares and divide by ten. After construction only preselectorFilterWritten changes the state, by
 * choosing the preselector table that later calls use.
 */
#include "platform/board/dsp/path_gains.h"

#include <algorithm>
#include <cmath>

#include "platform/board/rack/id_image.h"
#include "platform/byteorder/byte_order.h"

namespace board {
namespace {

// A place is the bus number above the address byte, as moduleAt composes it: 0x140 is bus 1,
// address byte 0x40.
constexpr int kPreselectorPlace = 0x140;
constexpr int kFrontend1Place = 0x1C0;
constexpr int kFrontend2Place = 0x190;
constexpr int kIfSectionPlace = 0x2C0;

constexpr std::uint16_t kLevelRecord = 18016;
constexpr std::uint16_t kFirstIfRecord = 18007;
constexpr std::uint16_t kIfPathRecord = 18006;
constexpr std::uint16_t kPrefilterRecord = 18012;
constexpr std::size_t kVariantOffset = 17;
constexpr double kFirstIfCentreHz = 3'466'700'000;

// The filter register's codes of paths 0 to 5, and of the attenuator.
constexpr std::uint8_t kFilterCodes[] = {0x01, 0x12, 0x22, 0x42, 0x82, 0x08, 0x04};

using Record = std::span<const std::uint8_t>;

std::uint16_t u16(Record r, std::size_t at) { return byteorder::load_le16(&r[at]); }
// The cast brings back the sign: a stored 0xFFF6 reads as -10.
std::int16_t i16(Record r, std::size_t at) { return static_cast<std::int16_t>(u16(r, at)); }
std::uint32_t u32(Record r, std::size_t at) { return byteorder::load_le32(&r[at]); }

// Points of one signed byte each from `at`, `count` of them where the
// record holds them all and the count is within `most`; none otherwise.
std::vector<double> pointsOf(Record r, std::size_t at, std::size_t count, std::size_t most) {
    std::vector<double> points;
    // With points from offset 26, a 40-byte record has room for 14; a count of 15 gives no points,
    // and tenthsAt then yields 0.
    if (count == 0 || count > most || at + count > r.size()) return points;
    // Through int8 the byte 0xF6 is -10, a gain of -1 dB.
    for (std::size_t i = 0; i < count; ++i) points.push_back(static_cast<std::int8_t>(r[at + i]));
    return points;
}

const FittedModule* moduleAt(const RackDescription& rack, int place) {
    for (const FittedModule& module : rack.modules) {
        if ((module.bus << 8 | module.addressByte) == place) return &module;
    }
    // The constructor skips the reader on null, so the defaults stay and the module adds 0 dB.
    return nullptr;
}

// A silent memory gives its driver nothing, as a blank one does.
std::span<const std::uint8_t> memoryOf(const FittedModule& module) {
    return module.silent ? std::span<const std::uint8_t>() : std::span<const std::uint8_t>(module.image);
}

}  // namespace

// With start 0, step 10 and tenths {0, 20, 40}, x = 15 gives place 1.5, so k = 1 and the result is
// 20 + 0.5 * 20 = 30.
double GainPoints::tenthsAt(double x) const {
    if (tenths.empty()) return 0;
    // This must come before the division and the cast: a step of 0 cannot divide, and a negative
    // place has no unsigned value.
    if (step <= 0 || x <= start) return tenths.front();
    const double place = (x - start) / step;
    const auto k = static_cast<std::size_t>(place);
    // From the last point on there is no right-hand neighbour to join to.
    if (k + 1 >= tenths.size()) return tenths.back();
    return tenths[k] + (place - static_cast<double>(k)) * (tenths[k + 1] - tenths[k]);
}

PathGains::PathGains(const RackDescription& rack) {
    if (const FittedModule* preselector = moduleAt(rack, kPreselectorPlace)) readPreselector(memoryOf(*preselector));
    if (const FittedModule* frontend1 = moduleAt(rack, kFrontend1Place)) readFrontend1(memoryOf(*frontend1));
    if (const FittedModule* frontend2 = moduleAt(rack, kFrontend2Place)) readFrontend2(memoryOf(*frontend2));
    if (const FittedModule* ifSection = moduleAt(rack, kIfSectionPlace)) readIfSection(memoryOf(*ifSection));
}

// Up to seven tables, each in the place its number names.
void PathGains::readPreselector(std::span<const std::uint8_t> image) {
    preselectorFitted_ = true;
    const std::vector<Record> records = idimage::recordsOfType(image, kLevelRecord);
    for (std::size_t i = 0; i < std::min(records.size(), preselectorTables_.size()); ++i) {
        const Record r = records[i];
        const std::uint16_t number = u16(r, 8);
        // Numbers count from 1 and the array from 0; a number outside 1 to 7 has no slot. Of two
        // records with the same number the later one stands.
        if (number < 1 || number > preselectorTables_.size()) continue;
        preselectorTables_[number - 1u] =
            LevelTable{double(i16(r, 14)), double(i16(r, 10)), double(i16(r, 12)),
                       {double(u32(r, 16)), double(u32(r, 20)), pointsOf(r, 26, u16(r, 24), 299)}};
    }
}

// Only the first record of each type counts.
void PathGains::readFrontend1(std::span<const std::uint8_t> image) {
    const std::vector<Record> levels = idimage::recordsOfType(image, kLevelRecord);
    if (!levels.empty()) {
        frontend1Level_ = {double(u32(levels[0], 16)), double(u32(levels[0], 20)), pointsOf(levels[0], 26, u16(levels[0], 24), 499)};
    }
    const std::vector<Record> response = idimage::recordsOfType(image, kFirstIfRecord);
    if (!response.empty()) {
        const GainPoints points{double(u32(response[0], 16)), double(u32(response[0], 20)),
                                pointsOf(response[0], 26, u16(response[0], 24), 49)};
        // The first IF is the same wherever the receiver is tuned, so its response is looked up
        // once here and kept as a constant.
        frontend1FirstIf_ = points.tenthsAt(kFirstIfCentreHz);
    }
}

void PathGains::readFrontend2(std::span<const std::uint8_t> image) {
    const std::vector<Record> records = idimage::recordsOfType(image, kIfPathRecord);
    const std::size_t read = std::min(records.size(), frontend2Paths_.size());
    for (std::size_t p = 0; p < read; ++p) {
        // The field order differs from the preselector's records: here the gain comes first, at
        // 10, then coefficient and reference.
        frontend2Paths_[p] = {double(i16(records[p], 10)), double(i16(records[p], 12)), double(i16(records[p], 14))};
    }
    // The record count is tested first, so the variant byte is read only from an image that held
    // records. A variant other than 0 keeps its gains as stored.
    if (read < 2 || image[kVariantOffset] != 0) return;
    for (std::size_t p = 1; p < frontend2Paths_.size(); ++p) {
        // With path 0 at 150 tenths, a stored -30 becomes 120. Path 0 itself is left out of the
        // loop, as the others count from it.
        if (frontend2Paths_[p].gain < 0) frontend2Paths_[p].gain += frontend2Paths_[0].gain;
    }
}

// The wide and the narrow prefilter, as the records give them in turn.
void PathGains::readIfSection(std::span<const std::uint8_t> image) {
    // These values stand until a record replaces a whole entry. The wide range then gives 536 - 10
    // * 37 = 166 tenths, or 16.6 dB, and the empty curve adds nothing.
    prefilters_ = {{12'000, 150'000, 37, 536, {}}, {0, 11'500, 37, 538, {}}};
    const std::vector<Record> records = idimage::recordsOfType(image, kPrefilterRecord);
    for (std::size_t i = 0; i < std::min(records.size(), prefilters_.size()); ++i) {
        const Record r = records[i];
        prefilters_[i] = {double(u32(r, 8)), double(u32(r, 12)), double(i16(r, 20)), double(i16(r, 22)),
                          {double(i16(r, 24)), double(i16(r, 26)), pointsOf(r, 30, u16(r, 28), 255)}};
    }
}

void PathGains::preselectorFilterWritten(std::uint8_t code) {
    const auto* found = std::find(std::begin(kFilterCodes), std::end(kFilterCodes), code);
    // The position in kFilterCodes is the table index: 0x22 is at 2 and selects table number 3. A
    // code not listed leaves the earlier choice in force.
    if (found != std::end(kFilterCodes)) preselectorTable_ = static_cast<std::size_t>(found - std::begin(kFilterCodes));
}

double PathGains::preselectorTenths(double frequencyHz) const {
    if (!preselectorFitted_ || !preselectorTable_ || !preselectorTables_[*preselectorTable_]) return 0;
    const LevelTable& table = *preselectorTables_[*preselectorTable_];
    // The temperature term is in tenths too: with a reference of 35 and a coefficient of 500 it is
    // -10 * 500 / 10,000 = -0.5.
    return table.offset + table.points.tenthsAt(frequencyHz) +
           (kModuleTemperature - table.reference) * table.coefficient / 10'000;
}

double PathGains::frontend1Tenths(double frequencyHz) const {
    return frontend1Level_.tenthsAt(frequencyHz) + frontend1FirstIf_;
}

double PathGains::frontend2Tenths(int path) const {
    // at() throws for a path outside 0 to 2; a negative one becomes a huge index and throws as
    // well.
    const IfPath& p = frontend2Paths_.at(static_cast<std::size_t>(path));
    return p.gain + (kModuleTemperature - p.reference) * p.coefficient / 10'000;
}

double PathGains::ifSectionTenths(double bandwidthHz) const {
    for (const Prefilter& prefilter : prefilters_) {
        // Both ends belong to the range and the first match wins. A bandwidth in no range, such as
        // 11,700 Hz between the two defaults, gets 0, as does one without an IF SECTION.
        if (prefilter.lowerHz <= bandwidthHz && bandwidthHz <= prefilter.upperHz) {
            return prefilter.offsetTenths - 10 * prefilter.gainDb + prefilter.overTemperature.tenthsAt(kModuleTemperature);
        }
    }
    return 0;
}

double PathGains::toPanorama(double frequencyHz) const {
    constexpr int kPanoramaPath = 1;
    return (preselectorTenths(frequencyHz) + frontend1Tenths(frequencyHz) + frontend2Tenths(kPanoramaPath)) / 10;
}

PathGain PathGains::toIfProcessor(double frequencyHz, double bandwidthHz) const {
    // The IF SECTION's share stays separate, so a caller can tell the level at its input from the
    // level behind it.
    const double toIfSection = preselectorTenths(frequencyHz) + frontend1Tenths(frequencyHz) + frontend2Tenths(0);
    return {toIfSection / 10, ifSectionTenths(bandwidthHz) / 10};
}

}  // namespace board
