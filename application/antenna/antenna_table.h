#pragma once
// The antenna-factor table, as far as it is built: the receiver
// application creates it when the expansion RAM is fitted, loads it and
// keeps it told of the receive frequency, the antenna and the correction
// selector. Reading the antenna files and the factors come with the table.

#include <cstdint>

namespace application {

class CAntennaTable {
public:
    void Load() { loaded_ = true; }
    void SetFrequency(std::uint32_t frequency) { frequency_ = frequency; }
    void SetAntenna(std::int32_t antenna) { antenna_ = antenna; }
    void SetCorrection(std::int32_t selector) { correction_ = selector; }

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
