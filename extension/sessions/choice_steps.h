#pragma once
// The step of a choice list by its key: the next choice the receiver takes.

#include <cstdint>

#include "kernel/core/framework_call.h"

namespace extension {

// Steps the list that `editor` edits on to its next choice; answers at
// once or goes on in the answer of the receiver's check.
kernel::Result stepChoiceList(std::int16_t editor);

// Whether a step waits for the receiver's answer to its check.
bool choiceStepUnderWay();

// Kept with the lists (choice_lists.cpp): a step that went on in the
// receiver's answer has ended, taken or not, and the list's time-out
// starts from now.
kernel::Result choiceStepEnded();

// Instance: the list's parameter; the answer word is the proposed choice.
kernel::Result extension_choiceStepAnswer(kernel::Instance instance, kernel::Argument argument);

}  // namespace extension
