#pragma once
// The antenna-factor tables: the factors of the antennas on paths 1 to 99,
// loaded from the file store's antenna files (ant01.bin to ant99.bin), two
// curves an antenna (0 passive, 1 active operation), each made of point
// tables of equally spaced factors. A lookup answers the factor of the
// antenna in use at a frequency, interpolated between the points, or
// kNoAntennaFactor.
//
// The files come from the network: every record is checked against itself
// and the file before anything in it is used, and a file that breaks a
// rule is dropped whole (its antenna keeps no curve and its reset name).
// The loader parses each file in place, in the file store's image, while
// it holds the file open.
//
// The receiver application creates a table, loads it once and makes a new
// one when the antenna files change; it keeps the table told of the
// receive frequency, the antenna and the curve selector.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace receiver {
class CDevice;
}

namespace links {
class CFileHandle;
class CFileStore;
}  // namespace links

namespace modules {
class CIdMemory;
}

namespace application {

// The factor that stands for "no factor at this frequency".
inline constexpr std::int32_t kNoAntennaFactor = static_cast<std::int32_t>(0x80000000u);
inline constexpr std::uint16_t kPointTableType = 18080;
inline constexpr std::int32_t kAntennaPaths = 100;
inline constexpr std::uint16_t kAntennaCurves = 2;
inline constexpr std::uint16_t kFewestPoints = 2;
inline constexpr std::uint16_t kMostPoints = 30000;

// One point table: factors in 0.1 dB at start + k x step.
class CAntennaCurve {
public:
    virtual ~CAntennaCurve() = default;
    // Takes the table's fields and its `count` factors (little-endian i16).
    virtual void Load(std::uint16_t curve, std::uint32_t start, std::uint32_t step, std::uint16_t count,
                      const std::uint8_t* factors);
    // The factor at `frequency` in 0.1 dB, or kNoAntennaFactor outside the
    // table.
    std::int32_t FactorAt(std::uint32_t frequency) const;

    std::uint16_t curve = 0;
    std::int16_t correctionA = 0;
    std::int16_t correctionB = 0;
    std::uint32_t start = 0;
    std::uint32_t step = 0;
    std::uint16_t count = 0;
    std::uint32_t end = 0;
    std::vector<std::int16_t> values;
};

// The point tables of one curve of one antenna, in file order.
class CAntennaCurveList {
public:
    virtual ~CAntennaCurveList() = default;
    virtual std::unique_ptr<CAntennaCurve> NewCurve() const { return std::make_unique<CAntennaCurve>(); }
    void Append(std::unique_ptr<CAntennaCurve> curve);
    void Clear();
    bool empty() const { return curves_.empty(); }
    std::size_t size() const { return curves_.size(); }
    // The last table that starts at or below `frequency`, else the first.
    const CAntennaCurve& Choose(std::uint32_t frequency) const;

private:
    std::vector<std::unique_ptr<CAntennaCurve>> curves_;
    std::vector<std::uint32_t> starts_;
};

class CAntennaTable {
public:
    // Empty, on the firmware's file store.
    CAntennaTable();
    explicit CAntennaTable(links::CFileStore& store) : store_(&store) {}
    virtual ~CAntennaTable() = default;
    CAntennaTable(const CAntennaTable&) = delete;
    CAntennaTable& operator=(const CAntennaTable&) = delete;

    void SetDevice(receiver::CDevice* device) { device_ = device; }
    // The antenna names go back to their reset values, then every antenna
    // file present is loaded.
    virtual void Load();
    // Parses one file into antenna `antenna`'s curves; answers whether it
    // was taken.
    bool LoadFile(const links::CFileHandle& file, std::int32_t antenna);
    // The same for a file's bytes, parsed where they lie.
    bool LoadImage(const std::uint8_t* data, std::int64_t size, std::int32_t antenna);
    // The factor (0.1 dB) of the antenna in use at `frequency` in Hz, from
    // the selected curve (the other when that has no table), or
    // kNoAntennaFactor.
    std::int32_t Lookup(std::uint32_t frequency) const;

    void SetFrequency(std::uint32_t frequency) { frequency_ = frequency; }
    void SetAntenna(std::int32_t antenna) { antenna_ = static_cast<std::int16_t>(antenna); }
    void SetCorrection(std::int32_t selector) { selector_ = static_cast<std::int16_t>(selector); }
    std::uint32_t frequency() const { return frequency_; }
    std::int32_t antenna() const { return antenna_; }
    std::int32_t correction() const { return selector_; }
    const CAntennaCurveList& list(std::int32_t antenna, std::uint16_t curve) const {
        return lists_[static_cast<std::size_t>(antenna)][curve];
    }

private:
    // Whether every point table of the file is sound; each one found is
    // appended to the antenna's lists.
    bool LoadPointTables(modules::CIdMemory& reader, const std::uint8_t* data, std::int32_t size,
                         std::int32_t antenna);
    void ClearAntenna(std::int32_t antenna);

    links::CFileStore* store_;
    receiver::CDevice* device_ = nullptr;
    std::array<std::array<CAntennaCurveList, kAntennaCurves>, kAntennaPaths> lists_;
    std::uint32_t frequency_ = 0;
    std::int16_t selector_ = 0;
    std::int16_t antenna_ = 0;
};

}  // namespace application
