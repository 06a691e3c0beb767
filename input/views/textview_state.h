#pragma once
// What Textview's operations share: the module's state and the loading of
// a predefined view.

#include "input/views/textview.h"

namespace input::views {

inline constexpr const char* kTextviewSource = "TEXTVIEW";

bool isTextviewInitialised();
bool isTextViewInstalled(std::size_t view);

// The view an instance names: 0 to 23 itself (kept as the current view),
// -1 the current view. Answers 1900, 1906, 1902 or 1933 when there is no
// installed view to take.
kernel::Result resolveTextView(kernel::Instance instance, std::size_t& view);

// Copies the predefined view's record, and with `tabs` its tab sets.
void loadTextView(std::size_t view, TextViewRecord& record, TabRecord* tabs);

// Copies predefined tab set `set` into one part of a tab record.
void loadTabSet(std::size_t set, TabPart& part);

}  // namespace input::views
