#pragma once
// What the character-data settings and queries share: the groups of the
// limit and step keywords, the commands named more than once, and the
// limit getters of a receiver parameter as row entries.

#include <cstdint>

#include "receiver/device/device.h"

namespace remote::character_data {

// The groups of the limit, step and infinity keywords.
inline constexpr std::uint8_t kMinimum = 0;
inline constexpr std::uint8_t kMaximum = 1;
inline constexpr std::uint8_t kDown = 2;
inline constexpr std::uint8_t kUp = 3;
inline constexpr std::uint8_t kInfinity = 4;

inline constexpr std::int16_t kTraceData = 85;
inline constexpr std::int16_t kTraceFeed = 86;
inline constexpr std::int16_t kTraceFeedControl = 87;
inline constexpr std::int16_t kTraceLimit = 88;
inline constexpr std::int16_t kTracePoints = 89;
inline constexpr std::int16_t kTracePointsAuto = 90;
inline constexpr std::int16_t kTraceValue = 91;
inline constexpr std::int16_t kTraceUdp = 92;
inline constexpr std::int16_t kTraceUdpDelete = 93;
inline constexpr std::int16_t kTraceUdpTagOn = 94;
inline constexpr std::int16_t kTraceUdpDefaultFlagOff = 101;
inline constexpr std::int16_t kSelfTest = 129;
inline constexpr std::int16_t kModuleState = 213;
inline constexpr std::int16_t kMonitor = 214;
inline constexpr std::int16_t kTestPoint = 215;
inline constexpr std::int16_t kMeasureTime = 233;

// The highest fill limit of a trace, in percent.
inline constexpr std::uint16_t kTraceLimitHighest = 100;

using LimitGetter = std::int64_t (*)(const receiver::CDevice&);

}  // namespace remote::character_data

// A row's lower and upper limit getters of a receiver parameter; fixed limits.
#define CHARACTER_DATA_LIMITS(Name)                                                          \
    [](const receiver::CDevice& device) -> std::int64_t { return device.GetMin##Name(); }, \
        [](const receiver::CDevice& device) -> std::int64_t { return device.GetMax##Name(); }
#define CHARACTER_DATA_FIXED_LIMITS(Lowest, Highest)                      \
    [](const receiver::CDevice&) -> std::int64_t { return Lowest; }, \
        [](const receiver::CDevice&) -> std::int64_t { return Highest; }
