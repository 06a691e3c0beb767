#pragma once
// The antenna-factor table, as far as it is built: the receiver
// application creates it when the expansion RAM is fitted, loads it and
// keeps it told of the receive frequency, the antenna and the correction
// selector. Reading the antenna files and the factors come with the table:
// until then it has no factor at any frequency.

#include <cstdint>

namespace application {

// The factor that stands for "no factor at this frequency".
inline constexpr std::int32_t kNoAntennaFactor = static_cast<std::int32_t>(0x80000000u);

class CAntennaTable {
public:
    void Load() { loaded_ = true; }
    void SetFrequency(std::uint32_t frequency) { frequency_ = frequency; }
    void SetAntenna(std::int32_t antenna) { antenna_ = antenna; }
    void SetCorrection(std::int32_t selector) { correction_ = selector; }
    // The antenna factor (0.1 dB) at `frequency` in Hz, or kNoAntennaFactor.
    std::int32_t Lookup(std::uint32_t) const { return kNoAntennaFactor; }

    bool loaded() const { return loaded_; }
    std::uint32_t frequency() const { return frequency_; }
    std::int32_t antenna() const { return antenna_; }
    std::int32_t correction() const { return correction_; }

private:
    bool loaded_ = false;
    std::uint32_t frequency_ = 0;
    std::int32_t antenna_ = 0;
    std::int32_t correction_ = 0;
};

}  // namespace application
