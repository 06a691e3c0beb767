#pragma once
// Character (module 25): the two key inputs, a PC keyboard (input 0) and the
// front panel (input 1). Raw entries reach it as calls of
// character_receiveProtocol from the key queue: raw front-panel codes, which
// the input's keyboard layout turns into key codes; knob steps, whose counts
// the front-panel driver has summed; and ready key codes. Every key code is
// looked up in the key-code table for its group and index, and the KeyEvent
// goes to the input's consumer, the Extension's key input {129, 40} with
// instance -4, which feeds the key automata.
//
// While a notice holds the keys, the Notice module switches both inputs to
// the auxiliary key queue and back: an input's entries that wait in the
// queue it leaves are dropped, except the two entries of key 453 (the
// release of the key at row 1, column 7).
//
// The PC keyboard takes ready key codes only: the keyboard state is always
// 6 on this board, whose plane is empty in both PC layouts.

#include <cstdint>

#include "input/keys/key_event.h"
#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"

namespace input {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

inline constexpr std::uint8_t kCharacterModule = 25;
inline constexpr Instance kPcKeyboardInput = 0;
inline constexpr Instance kFrontPanelInput = 1;
inline constexpr kernel::CallIdentifier kKeyConsumer{129, 40};

// Entry kinds of a key-queue call (its argument is a kernel::FrontpanelInputCall).
inline constexpr std::uint8_t kFirstRollEntry = 1;
inline constexpr std::uint8_t kSecondRollEntry = 2;
inline constexpr std::uint8_t kRawPanelCodeEntry = 3;
inline constexpr std::uint8_t kRefusedEntry = 4;
inline constexpr std::uint8_t kKeyCodeEntry = 8;

namespace CharacterCode {
enum : Result {
    notInitialised = 3500,
    badInput = 3501,
    notAPanelInput = 3502,
    initInstance = 3506,
    alreadyInstalled = 3507,
    cannotInstall = 3508,
    wrongLayoutType = 3510,
    noArgument = 3511,
    // A key code outside the key-code table (a ready code or a look-up
    // above 531): refused instead of read past the table's end.
    keyCodeRange = 3512,
    freeFailed = 3519,
    badEntryKind = 3522,
    deleteFailed = 3523,
    noKeyboardArgument = 3526,
    noOperation = 3530,
};
}

// Argument of character_inputFromKbrd: flag 0 a scan code, else a ready key code.
struct KeyboardCharacter {
    std::uint8_t flag;
    std::uint16_t code;
};

// Argument of character_getGroupId.
struct KeyGroupQuery {
    std::int16_t keyCode;  // in
    std::uint8_t group;    // out
    std::uint16_t index;   // out
};

Result character_init(Instance instance, Argument argument);
Result character_install(Instance instance, Argument argument);
Result character_remove(Instance instance, Argument argument);
Result character_error(Instance instance, Argument argument);
Result character_inputFromKbrd(Instance instance, Argument argument);
// Argument: the address of the raw front-panel code (i16).
Result character_input(Instance instance, Argument argument);
// Argument: the address of the step count (i16), read only by an input
// without a roll-count reader.
Result character_rollkey(Instance instance, Argument argument);
Result character_rollkey2(Instance instance, Argument argument);
// Argument: the address of the layout number (u8).
Result character_select(Instance instance, Argument argument);
Result character_switchToAuxiliaryInput(Instance instance, Argument argument);
Result character_deleteAuxQueueEntries(Instance instance, Argument argument);
Result character_switchToStandardInput(Instance instance, Argument argument);
// Argument: the address of the flag (u8).
Result character_activateTestKeys(Instance instance, Argument argument);
Result character_getGroupId(Instance instance, Argument argument);
Result character_receiveProtocol(Instance instance, Argument argument);

extern const kernel::ModuleDescriptor characterDescriptor;

}  // namespace input
