#pragma once
// The two number formats, the three special-text lists and the 90 numeric
// views.

#include <array>

#include "input/views/numview.h"

namespace romdata {

extern const std::array<input::NumberFormat, input::kNumberFormats> kNumberFormats;
extern const std::array<input::SpecialTextList, input::kSpecialTextLists> kSpecialTextLists;
extern const std::array<input::NumericViewDefinition, input::kNumericViews> kNumericViews;

}  // namespace romdata
