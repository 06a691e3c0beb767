#pragma once
// Labels as the receiver keeps them: upper-case letters, digits and the
// characters blank ! + , - . : ; ? _ only. The receiver object cleans the
// antenna path names with it, the remote control its labels.

#include <cstddef>
#include <cstdint>

namespace receiver {

// Cleans the label in place for a field of `fieldSize` bytes: letters
// become upper case and every character not kept becomes a blank; with
// `pad` the label is filled with blanks to fieldSize - 1 characters. The
// label ends with a zero. Answers 1, changing nothing, for a label longer
// than fieldSize - 1 characters, else 0. The buffer holds fieldSize bytes.
std::int32_t SanitizeLabel(char* text, std::size_t fieldSize, bool pad);

}  // namespace receiver
