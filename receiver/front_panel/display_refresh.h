#pragma once
// The display refresh's tables. Most values set on the receiver side are
// only stored at once; their setter starts a short countdown for the
// parameter instead, and every refresh period (50 ms) the receiver
// object's refresh tick counts the countdowns down and has the store save
// and show each parameter whose countdown runs out. A parameter changed
// many times within its countdown is saved and shown once.

#include <array>
#include <cstdint>

#include "paramdb/descriptors/receiver_parameters.h"

namespace receiver {

inline constexpr std::uint32_t kRefreshPeriodUs = 50'000;

struct RefreshTables {
    // Refresh periods from a change to its report: 4 (200 ms), 40 for
    // PAR_DISPLAY_MODE.
    std::array<std::uint8_t, kReceiverParameterCount> reload;
    // Refresh periods still to wait; 0 when nothing is pending.
    std::array<std::int8_t, kReceiverParameterCount> countdown;
    // 1 for a value whose countdown ran out while the remote screen stood:
    // saved, and owed to the panel until the remote screen goes.
    std::array<std::uint8_t, kReceiverParameterCount> heldBack;
};

RefreshTables& GetRefreshTables();

// Starts the parameter's countdown unless one is running.
void ArmRefreshCountdown(std::int16_t parameter);
// Has the store save the parameter now, without showing it, when a change
// of it waits for its countdown: for a value that must be kept even when
// the receiver is stopped at once.
void SavePendingParameter(std::int16_t parameter);
// Has the store save every change that waits for its countdown, without
// showing it: for an orderly stop, which must keep every value the
// receiver holds, before the memory takes no more writes.
void SavePendingParameters();
// Has the store save and show every change that waits for its countdown,
// and show every value the remote screen held back: before the remote
// screen comes up, which is built from the values shown and then shows no
// change until it goes, and when it goes, so that the panel shows, and
// its edits start from, what the receiver holds.
void ShowPendingParameters();

// The static initialisation of the listener table and of the refresh
// tables: capacity 3, no listener, nothing pending.
void InitListenerTables();

}  // namespace receiver
