#pragma once
// The Extension's module-wide state words, with the values Init gives them.

#include <array>
#include <cstdint>

#include "input/keys/key_event.h"
#include "kernel/core/framework_call.h"

namespace extension {

// States of a serialised check (self test, scan runs).
namespace CheckState {
inline constexpr std::int16_t idle = 0;
inline constexpr std::int16_t running = 1;
inline constexpr std::int16_t repeatAsked = 2;
inline constexpr std::int16_t transferAsked = 3;  // self test only
}  // namespace CheckState

inline constexpr std::int16_t kMostTestStarts = 10;
inline constexpr std::int16_t kFirstUserError = 100;

struct ExtensionState {
    std::int16_t userErrorCursor = kFirstUserError;
    // The front-panel controller's settings and volume query (word 0; word
    // 3 is spare): 0 idle, 1 sent, 2 sent and changed again since.
    std::array<std::int16_t, 9> panelState{};
    // Failed answers in a row of the requests that are sent again when they
    // fail: per word of panelState, and of the start-up requests.
    std::array<std::int16_t, 9> panelFailures{};
    std::int16_t startupFailures = 0;
    // The start-up call that waits for the controller's reply.
    kernel::AnswerAddress startupAnswer{kernel::kNobodyAnswered, kernel::kNotAModule, kernel::kNone, 0};
    std::int16_t selftestCheckState = CheckState::idle;
    // One word per run value: 0 RUN down, 1 RUN up, 2 STOP.
    std::array<std::int16_t, 3> fscanRunCheck{};
    std::array<std::int16_t, 3> mscanRunCheck{};
    std::int16_t testStartCount = 0;
    std::int16_t lockedIndicatorTimer = 0;
    std::int16_t displayOnFlag = 1;
    std::int16_t numberEditorSlot = 13;
    std::int16_t wideNumberEditorSlot = 22;
    std::int16_t groupEditor = kernel::kNone;
    std::int16_t groupEditFlags = 1;
    std::int16_t groupEditParameter = kernel::kNone;
    std::int16_t groupEditElement = 0;
    // The grouping that started the running field edit, told when ENTER or
    // ESC ends it.
    kernel::AnswerAddress groupEditStarter{kernel::kNobodyAnswered, kernel::kNotAModule, kernel::kNone, 0};
    // Set while ANT moves the grouping on from the field being edited: the
    // only stop of an antenna name's edit that keeps the name.
    bool groupEditMovesOn = false;
    std::int16_t popStartKey = kernel::kNone;
    input::KeyEvent savedKeyEvent{};  // key code 0: none
    bool savedKeyClimbs = false;  // kept by a page that climbs to the screen above
    std::int16_t popupMenuKey = 0;
    bool popupTimerArmed = false;  // the time-out of the choice list that is up
    std::int16_t popupEditor = kernel::kNone;  // that list's editor
    // Set while the time-out, fallen due, waits for the end of a knob step
    // that the list's editor holds.
    bool popupKnobStepHeld = false;
    // The parameter of the choice list whose key's step waits for the
    // receiver's check.
    std::int16_t choiceStepParameter = kernel::kNone;
    std::int16_t knobEditor = kernel::kNone;
    std::int16_t knobParameter = kernel::kNone;
    std::int16_t savedTuningMode = 1;
    std::int16_t pendingGrouping = kernel::kNone;
    std::int16_t varPotTarget = kernel::kNone;
    // The password entry: the menu it runs in, and a new password awaiting
    // its confirmation.
    std::int16_t passwordMenu = 0;
    std::int32_t firstNewPassword = 0;
    // The control word of the last apply warning (0: raised by leaving the
    // menu of the edited settings).
    std::int16_t applyControl = 0;
    // The knob-adjust request in progress: the switch parameter, the
    // threshold it gives the knob to, and where its caller is answered.
    std::int16_t varPotSwitch = kernel::kNone;
    std::int16_t varPotRequest = kernel::kNone;
    kernel::AnswerAddress varPotAnswer{kernel::kNobodyAnswered, kernel::kNotAModule, 0, 0};
};

ExtensionState& extensionState();
// Every word back to the value Init gives it.
void resetExtensionState();

}  // namespace extension
