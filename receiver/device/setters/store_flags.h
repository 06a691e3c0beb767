#pragma once
// The two ways the receiver object's setters store a value: store only
// (saved and shown later by the display refresh), or store, save to
// non-volatile memory and report to the screens at once. Neither asks the
// store to notify the parameter's value drain, so a change made by a
// setter never comes back through the front-panel change dispatcher.

#include <cstdint>

#include "paramdb/store/userbase.h"

namespace receiver {

inline constexpr std::uint8_t kStoreOnly = paramdb::ChangeFlag::store;
inline constexpr std::uint8_t kStoredSavedShown =
    paramdb::ChangeFlag::store | paramdb::ChangeFlag::save | paramdb::ChangeFlag::writeAndShow;

}  // namespace receiver
