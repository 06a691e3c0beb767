/*
 * Turns remote illumination settings into small codes and the codes back into text. Setters ignore
 * values out of range, so the earlier code stays. The texts live in members, and OffTimeText and
 * OffTimeTextOf share one buffer that the next call overwrites.
 */
#include "remote/responses/illumination_setting.h"

#include <cstdio>
#include <cstring>

#include "remote/responses/response_formatting.h"

namespace remote {

namespace {

constexpr std::int32_t kThousandthsPerLevel = 166;
constexpr std::int32_t kHighestLevel = 6;

}  // namespace

void IlluminationSetting::Init() {
    level_ = -1;
    offTime_ = -1;
}

void IlluminationSetting::SetLevelThousandths(std::int32_t value) {
    if (value >= 0 && value <= 1000) {
        // The division rounds down: 165 gives 0, 500 gives 3, and 996 to 1000 give 6.
        level_ = static_cast<std::int16_t>(value / kThousandthsPerLevel);
    }
}

void IlluminationSetting::SetOffTimeSeconds(std::int32_t seconds) {
    if (seconds < -1 || seconds > kOffTimeSeconds.back()) {
        return;
    }
    if (seconds == -1) {
        offTime_ = 0;
        return;
    }
    // Code 0 is kept for never, so the search starts at 1: 0 seconds gives code 1, and 45 gives
    // code 2.
    std::int16_t code = 1;
    while (code < static_cast<std::int16_t>(kOffTimeSeconds.size()) - 1 && seconds > kOffTimeSeconds[code]) {
        ++code;
    }
    offTime_ = code;
}

// The code in hundredths of full brightness, as whole part and remainder:
// code 3 gives 0.50, code 1 gives 0.16, code 6 gives 1.0.
const char* IlluminationSetting::LevelText() {
    levelText_[0] = '\0';
    if (level_ >= 0 && level_ <= kHighestLevel) {
        const int hundredths = level_ * 100 / kHighestLevel;
        // The remainder needs no padding, as no code yields one from 1 to 9.
        std::snprintf(levelText_, sizeof levelText_, "%d.%d", hundredths / 100, hundredths % 100);
    }
    return levelText_;
}

const char* IlluminationSetting::OffTimeText() { return OffTimeTextOf(offTime_); }

const char* IlluminationSetting::OffTimeTextOf(std::int16_t code) {
    if (code == 0) {
        std::strcpy(offTimeText_, kPlusInfinityText);
    } else if (code > 0 && code < static_cast<std::int16_t>(kOffTimeSeconds.size())) {
        std::snprintf(offTimeText_, sizeof offTimeText_, "%hd", kOffTimeSeconds[static_cast<std::size_t>(code)]);
    } else {
        offTimeText_[0] = '\0';
    }
    return offTimeText_;
}

}  // namespace remote
