/*
 * Reads antenna files into lists of factor tables and interpolates between the stored points. Load
 * opens the files in turn, and LoadFile hands the bytes to LoadImage, which checks the identity
 * record, lets LoadPointTables append the tables and only then sets the antenna's name. Lookup
 * picks a list by antenna and selector, Choose picks a table from it and FactorAt computes the
 * factor. FactorAt does not recheck a table's shape: it relies on the limits LoadPointTables
 * enforces before a table enters a list.
 */
#include "application/antenna/antenna_table.h"

#include <cstdio>

#include "links/file_store/file_store.h"
#include "modules/identification/id_memory.h"
#include "platform/byteorder/byte_order.h"
#include "receiver/device/device.h"

namespace application {
namespace {

constexpr std::uint16_t kIdentityType = 2;
// The name field ends exactly here (30 + 14), so a record of at least this length holds the whole
// name.
constexpr std::int32_t kIdentityBytes = 44;
constexpr std::int32_t kNameOffset = 30;
constexpr std::size_t kNameBytes = 14;
constexpr std::size_t kListGrowth = 20;
constexpr std::uint32_t kLargestUnscaledStep = 100'000;

// The point table's fields.
constexpr std::int32_t kCurveOffset = 8;
constexpr std::int32_t kStartOffset = 12;
constexpr std::int32_t kStepOffset = 16;
constexpr std::int32_t kCountOffset = 20;
// Also the length of a table's fixed part, and so the shortest record whose fields may be read.
constexpr std::int32_t kValuesOffset = 22;

// Half away from zero, truncating: the firmware's rounding of a division.
std::int64_t roundedQuotient(std::int64_t value, std::int64_t divisor) {
    return (value >= 0 ? value + divisor / 2 : value - divisor / 2) / divisor;
}

// Halves round away from zero: with a unit of 10, 14 gives 1, 15 gives 2 and -15 gives -2.
std::int64_t toWholeUnits(std::int64_t value, std::int64_t unit) {
    return (value >= 0 ? value + unit / 2 : value - unit / 2) / unit;
}

// A record whose 16-bit words sum to 0 over its length; an odd length sums
// the byte after it too, which the caller has checked lies in the file.
bool checksumHolds(modules::CIdMemory& reader, const std::uint8_t* record, std::int32_t length) {
    return reader.Checksum(record, length) == 0;
}

}  // namespace

void CAntennaCurve::Load(std::uint16_t curveNumber, std::uint32_t first, std::uint32_t spacing, std::uint16_t points,
                         const std::uint8_t* factors) {
    curve = curveNumber;
    correctionA = 0;
    correctionB = 0;
    start = first;
    step = spacing;
    count = points;
    // Cannot wrap for a table from LoadPointTables, which has formed the same sum in 64 bits and
    // refused anything larger than 32.
    end = first + static_cast<std::uint32_t>(points - 1) * spacing;
    values.resize(points);
    for (std::uint16_t k = 0; k < points; ++k) values[k] = static_cast<std::int16_t>(byteorder::load_le16(factors + 2 * k));
}

// The interpolation's product is formed in 64 bits: neighbouring factors
// thousands of tenths apart would overflow 32.
std::int32_t CAntennaCurve::FactorAt(std::uint32_t frequency) const {
    if (frequency > end || frequency < start) return kNoAntennaFactor;
    std::int64_t v = 0;
    // The last point has no right-hand neighbour, so values[i + 1] below would lie past the
    // vector.
    if (frequency == end) {
        v = std::int64_t{values[count - 1]} * 10;
    } else {
        const std::uint32_t d = frequency - start;
        const std::uint32_t i = d / step;
        std::uint32_t r = d - i * step;
        std::uint32_t s = step;
        // Wide steps are interpolated in thousands. With step 250000 and remainder 125500, r is
        // 125 and s is 250; between factors 10 and 15, t is 6250, v becomes 100 + 25 = 125, and
        // the result rounds to 13.
        if (step > kLargestUnscaledStep) {
            r /= 1000;
            s = step / 1000;
        }
        const std::int64_t t = std::int64_t{r} * (values[i + 1] - values[i]) * 10;
        v = std::int64_t{values[i]} * 10 + roundedQuotient(t, s);
    }
    // v is in hundredths of a dB here. Load leaves both corrections at 0, so this term changes
    // nothing unless they are set afterwards.
    v += toWholeUnits(-(std::int64_t{correctionA} * correctionB), 1000);
    return static_cast<std::int32_t>(toWholeUnits(v, 10));
}

// Entry k of starts_ belongs to entry k of curves_, so both vectors must change together.
void CAntennaCurveList::Append(std::unique_ptr<CAntennaCurve> curve) {
    if (curves_.size() == curves_.capacity()) {
        curves_.reserve(curves_.size() + kListGrowth);
        starts_.reserve(curves_.size() + kListGrowth);
    }
    // The start has to be read before the move below empties the pointer.
    starts_.push_back(curve->start);
    curves_.push_back(std::move(curve));
}

void CAntennaCurveList::Clear() {
    curves_.clear();
    starts_.clear();
}

// Searches backwards, so of overlapping tables the later one in the file wins. With starts of 20,
// 100 and 500, frequency 300 takes the second. A table's end plays no part; FactorAt answers
// kNoAntennaFactor beyond it. The list must not be empty, which Lookup ensures.
const CAntennaCurve& CAntennaCurveList::Choose(std::uint32_t frequency) const {
    for (std::size_t k = curves_.size(); k > 0; --k) {
        if (starts_[k - 1] <= frequency) return *curves_[k - 1];
    }
    return *curves_.front();
}

CAntennaTable::CAntennaTable() : store_(&links::TheFileStore()) {}

void CAntennaTable::Load() {
    if (device_ != nullptr) device_->ResetAntennaNames();
    for (std::int32_t n = 1; n < kAntennaPaths; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "ant%02d.bin", static_cast<int>(n));
        const std::unique_ptr<links::CFileHandle> file = store_->Open(name);
        // A path without a file is skipped and keeps its reset name.
        if (file == nullptr) continue;
        // The result is not used: a refused file does not stop the remaining ones. Close must come
        // after this call, because the bytes are parsed in place.
        LoadFile(*file, n);
        file->Close();
    }
}

bool CAntennaTable::LoadFile(const links::CFileHandle& file, std::int32_t antenna) {
    return LoadImage(file.GetData(), file.GetSize(), antenna);
}

// The identity header must open the file, and no record may reach its
// end: the chain ends with an end mark behind the last table.
bool CAntennaTable::LoadImage(const std::uint8_t* data, std::int64_t size64, std::int32_t antenna) {
    // Path 0 is refused here as in Lookup, where it means that no antenna is selected. The size
    // must fit the 32-bit record offsets.
    if (data == nullptr || size64 <= 0 || size64 > INT32_MAX || antenna <= 0 || antenna >= kAntennaPaths) return false;
    const auto size = static_cast<std::int32_t>(size64);
    auto reader = std::make_unique<modules::CIdMemory>();
    const std::uint8_t* identity = nullptr;
    if (reader->ScanRecords(kIdentityType, data, size, 0, &identity) != 0) return false;
    const std::int32_t identityLength = modules::RecordLength(identity);
    // The order matters: the length is bounded before the checksum reads that many bytes, and
    // staying below size leaves room for the extra byte an odd length sums.
    if (identityLength < kIdentityBytes || identityLength >= size || !checksumHolds(*reader, identity, identityLength)) {
        return false;
    }
    if (!LoadPointTables(*reader, data, size, antenna)) {
        // Tables ahead of the bad one are already in the lists, so both curves are emptied.
        ClearAntenna(antenna);
        return false;
    }
    if (device_ != nullptr) {
        // One byte more than the field and zeroed, so a name filling all 14 bytes is still
        // terminated.
        char name[kNameBytes + 1] = {};
        std::copy_n(identity + kNameOffset, kNameBytes, name);
        device_->SetAntennaNames(name, static_cast<std::int16_t>(antenna), nullptr, nullptr);
    }
    return true;
}

// A table must lie within its record (its values included) and end before
// the file does, check, name curve 0 or 1, hold 2 to 30000 points and end
// above its start within 32 bits.
bool CAntennaTable::LoadPointTables(modules::CIdMemory& reader, const std::uint8_t* data, std::int32_t size,
                                    std::int32_t antenna) {
    std::int32_t from = 0;
    for (;;) {
        const std::uint8_t* record = nullptr;
        const std::int32_t at = reader.ScanRecords(kPointTableType, data, size, from, &record);
        // No further table ends the walk successfully, even if none was found at all.
        if (at < 0) return true;
        const std::int32_t length = modules::RecordLength(record);
        // At offset 44 in a file of 100 bytes, a record may be at most 55 long.
        if (length < kValuesOffset || length >= size - at || !checksumHolds(reader, record, length)) return false;
        const std::uint16_t curve = byteorder::load_le16(record + kCurveOffset);
        const std::uint32_t start = byteorder::load_le32(record + kStartOffset);
        const std::uint32_t step = byteorder::load_le32(record + kStepOffset);
        const std::uint16_t count = byteorder::load_le16(record + kCountOffset);
        if (curve >= kAntennaCurves || count < kFewestPoints || count > kMostPoints) return false;
        // Three points, for example, need 22 + 6 = 28 bytes.
        if (length < kValuesOffset + 2 * std::int32_t{count}) return false;
        const std::uint64_t end = std::uint64_t{start} + std::uint64_t{count - 1u} * step;
        // A step of 0 makes end equal start and is refused here, which keeps FactorAt from
        // dividing by zero.
        if (end <= start || end > UINT32_MAX) return false;
        CAntennaCurveList& list = lists_[static_cast<std::size_t>(antenna)][curve];
        std::unique_ptr<CAntennaCurve> table = list.NewCurve();
        // Load copies the factors, so the table does not depend on the file staying open.
        table->Load(curve, start, step, count, record + kValuesOffset);
        list.Append(std::move(table));
        // The length is at least 22, so each round moves forward and the loop ends.
        from = at + length;
    }
}

void CAntennaTable::ClearAntenna(std::int32_t antenna) {
    for (CAntennaCurveList& list : lists_[static_cast<std::size_t>(antenna)]) list.Clear();
}

std::int32_t CAntennaTable::Lookup(std::uint32_t frequency) const {
    if (antenna_ <= 0 || antenna_ >= kAntennaPaths) return kNoAntennaFactor;
    const auto& lists = lists_[static_cast<std::size_t>(antenna_)];
    const std::uint16_t preferred = selector_ == 0 ? 0 : 1;
    const CAntennaCurveList* list = &lists[preferred];
    // The other curve steps in only when the preferred one has no table at all, not when its
    // tables miss the frequency.
    if (list->empty()) list = &lists[1 - preferred];
    if (list->empty()) return kNoAntennaFactor;
    return list->Choose(frequency).FactorAt(frequency);
}

}  // namespace application
