#pragma once
// The checks that Notice - Init and Notice - Install run over the notices'
// stored tables.

#include <cstddef>
#include <cstdint>
#include <span>

#include "input/notice/notice_tables.h"
#include "kernel/core/framework_call.h"

namespace input {

// What Install demands of a notice's definition; kDone when it holds.
kernel::Result checkNoticeDefinition(std::size_t notice, const NoticeDefinition& definition);

// What Init demands of the class table and records; kDone when they hold.
kernel::Result checkUserErrorClasses(std::span<const std::uint16_t> classTable,
                                     std::span<const UserErrorClassRecord> classRecords);

}  // namespace input
