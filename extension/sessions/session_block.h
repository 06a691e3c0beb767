#pragma once
// The argument block of the session and menu methods as the key automata,
// softkeys and stored sequences pass it: 21 packed big-endian bytes with
// the first word at byte 0, the key event at bytes 4 to 10 and the
// caller's answer address at bytes 11 to 19. The editor and menu calls
// made from it, and the readings and placings of single values they need.

#include <cstdint>

#include "input/editing/editor.h"
#include "input/keys/key_event.h"
#include "kernel/core/framework_call.h"
#include "kernel/sequences/stored_answer_address.h"
#include "screens/navigation/operation_argument.h"

namespace extension::sessions {

struct SessionBlock {
    screens::OperationArgumentBytes bytes;

    std::int16_t firstWord() const;
    void setFirstWord(std::int16_t word);
    input::KeyEvent keyEvent() const;
    void setKeyEvent(const input::KeyEvent& event);
    kernel::AnswerAddress answer() const;
    void setAnswer(const kernel::StoredAnswerAddress& answer);
    // Names the method `routine` as the answer routine; the instance and the
    // answer word stay as the caller gave them.
    void setAnswerRoutine(kernel::CallIdentifier routine);
    kernel::Argument argument() const { return kernel::argumentOf(bytes.data()); }
};

SessionBlock readSessionBlock(kernel::Argument argument);

// Menu methods called by their call identifiers, as the stored screens
// call them.
inline constexpr kernel::CallIdentifier kMenuControlOrder{29, 20};
inline constexpr kernel::CallIdentifier kMenuStopSession{29, 21};
inline constexpr kernel::CallIdentifier kMenuUp{29, 24};

// A request for an editor session that answers nobody.
input::EditorSessionRequest unansweredRequest(std::int16_t first, std::int16_t menu = kernel::kNone,
                                              const input::KeyEvent& key = {});

// One element as a double in `unit` (kernel::kNone: the parameter's own).
kernel::Result readReal(std::int16_t parameter, std::int16_t unit, double& value, std::uint8_t* attribute = nullptr);
kernel::Result placeReal(std::int16_t parameter, std::int16_t unit, double value);
// One 16-bit element 0 placed, updated and transferred without an answer.
kernel::Result placeAndTransfer(std::int16_t parameter, std::int16_t value,
                                const kernel::AnswerAddress& answer);

}  // namespace extension::sessions
