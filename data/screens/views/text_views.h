#pragma once
// The 24 predefined text views and the three predefined tab sets.

#include <array>

#include "input/views/textview.h"

namespace romdata {

extern const std::array<input::TextViewDefinition, input::kTextViews> kTextViews;
extern const std::array<input::TabSet, input::kTabSets> kTabSets;

}  // namespace romdata
