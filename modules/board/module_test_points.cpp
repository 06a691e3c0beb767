/*
 * Looks up one test point in the published registry and copies its name, value and state into the
 * caller's view.
 */
#include "modules/board/module_test_points.h"

#include <algorithm>

#include "modules/base/module_registry.h"
#include "modules/base/test_point.h"
#include "modules/board/board_startup.h"

namespace modules {

bool FindModuleTestPoint(std::uint32_t moduleType, std::int32_t channel, receiver::TestPointView& found) {
    const CTestPoint* point = ModuleRegistry != nullptr ? ModuleRegistry->FindTestPoint(moduleType, channel) : nullptr;
    // Nothing in `found` is written on failure, so a caller that reuses the view still holds the
    // previous entry.
    if (point == nullptr) return false;
    std::copy(std::begin(point->name), std::end(point->name), found.name.begin());
    found.value = point->value;
    found.state = point->state;
    const bool selected = point->selectedEntry >= 0 && point->selectedEntry < point->limitCount;
    found.selectedLimit = selected ? point->limits[point->selectedEntry].bytes : nullptr;
    return true;
}

}  // namespace modules
