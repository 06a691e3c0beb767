#pragma once
// The display illumination as the remote control gives and answers it: a
// level in thousandths (0 to 1000) becomes a level code 0 to 6, an
// off-time in seconds (-1 for never) an off-time code 0 to 7, and the
// codes read back as texts. A code is -1 while unset.

#include <array>
#include <cstdint>

namespace remote {

// Off-time code to seconds; code 0 means never.
inline constexpr std::array<std::int16_t, 8> kOffTimeSeconds{0, 30, 60, 120, 180, 300, 600, 1200};

class IlluminationSetting {
public:
    void Init();
    // 0 to 1000 set the level code value / 166; others change nothing.
    void SetLevelThousandths(std::int32_t value);
    // -1 (never) to 1200 set the code of the next off-time at or above
    // the seconds; others change nothing.
    void SetOffTimeSeconds(std::int32_t seconds);
    std::int16_t GetLevel() const { return level_; }
    std::int16_t GetOffTime() const { return offTime_; }
    void SetLevel(std::int16_t code) { level_ = code; }
    void SetOffTime(std::int16_t code) { offTime_ = code; }
    // 0.0, 0.16, 0.33, 0.50, 0.66, 0.83, 1.0 for codes 0 to 6.
    const char* LevelText();
    // "9.9E37" for code 0, else the seconds.
    const char* OffTimeText();
    const char* OffTimeTextOf(std::int16_t code);
    // -1 while unset, else 0.
    std::int16_t IsLevelUnset() const { return level_ == -1 ? -1 : 0; }
    std::int16_t IsOffTimeUnset() const { return offTime_ == -1 ? -1 : 0; }

private:
    std::int16_t level_ = -1;
    std::int16_t offTime_ = -1;
    char levelText_[12]{};
    char offTimeText_[8]{};
};

}  // namespace remote
