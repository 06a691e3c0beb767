#pragma once
// The stored call sequences of the front-panel interface, one per Code
// instance 0 to 72, handed to Code at start-up (code_useSequenceTable).

#include "kernel/sequences/stored_sequence.h"

namespace romdata {

extern const kernel::SequenceTable kStoredSequences;

}  // namespace romdata
