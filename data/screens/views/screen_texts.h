#pragma once
// The screen texts the firmware carries: the one language of the front
// panel, which the Text module reads by number.

#include "input/text/text_table.h"

namespace romdata {

extern const input::TextTable kScreenTexts;

}  // namespace romdata
