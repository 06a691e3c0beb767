#pragma once
// The modules the Extension's value operations reach: the screen parameters
// (check, limits, place, transfer, read), the dispatcher's hold on key input
// and its loop, the user error notices, the unit conversion, the stored
// receiver values, and the editor sessions and menu orders of the
// Extension's own entries. They are called through this table so that a
// test can put recording stand-ins in their place.

#include <cstdint>

#include "kernel/core/framework_call.h"

namespace extension {

struct ExtensionServices {
    kernel::Method check;          // Parameter - Check
    kernel::Method limit;          // Parameter - Limit
    kernel::Method placeUpdate;    // Parameter - Place_update
    kernel::Method transfer;       // Parameter - Transfer
    kernel::Method getValue;       // Parameter - GetValue
    kernel::Method disableInput;   // Dispatcher - Disable
    kernel::Method enableInput;    // Dispatcher - Enable
    kernel::Method showUserError;  // Notice - ShowUserError
    kernel::Method closeUserError; // Notice - CloseUserError
    kernel::Method exitLoop;       // Dispatcher - ExitLoop
    kernel::Method convertUnit;    // Unit - Convert
    kernel::Method getStored;      // Userbase - GetValue
    kernel::Method changeStored;   // Userbase - ChangeValue
    kernel::Method startEditor;    // Editor - StartSession
    kernel::Method stopEditor;     // Editor - StopSession
    kernel::Method breakEditor;    // Editor - BreakSession
    kernel::Method orderMenu;      // Menu - ControlOrder
    kernel::Method stopMenu;       // Menu - StopSession
    kernel::Method menuUp;         // Menu - Up
    bool (*menuBuilt)(kernel::Instance menu);          // whether a menu is on the screen
    std::int16_t (*menuKeyPage)(kernel::Instance menu);  // the key automaton a menu puts up
};

ExtensionServices extension_standardServices();
void extension_useServices(const ExtensionServices& services);
const ExtensionServices& extensionServices();

inline constexpr std::uint8_t kInt16Value = 3;

// The answer address that asks for no answer.
inline constexpr kernel::AnswerAddress kExtensionMessageTemplate{kernel::kNobodyAnswered, kernel::kNotAModule, 0, 0};

// The first word of the argument block of a method called through a call
// identifier (the packed big-endian block of
// screens/navigation/operation_argument.h): a value, an element or a run
// value, by method.
std::int16_t firstWordOf(kernel::Argument argument);

// One 16-bit element in the parameter's own unit.
kernel::Result readElement(std::int16_t parameter, std::uint16_t element, std::int16_t& value);
kernel::Result placeElement(std::int16_t parameter, std::uint16_t element, std::int16_t value);
// One element from the first element on; answer mode 1 unless given.
kernel::Result transferElement(std::int16_t parameter, std::uint16_t element, const kernel::AnswerAddress& answer,
                               std::uint8_t answerMode = 1);
// Place_update of element 0, then its transfer answered at `answer`; the
// self test and the test start as extension_placeUpdateTransfer has them.
kernel::Result placeUpdateTransferValue(std::int16_t parameter, std::int16_t value,
                                        const kernel::AnswerAddress& answer);
kernel::Result holdKeyInput();
kernel::Result releaseKeyInput();
// User error `userError` without arguments and without an answer.
kernel::Result showUserError(std::int16_t userError);
inline constexpr std::int16_t kNotChangeableError = 125;  // "PARAMETER NOT CHANGEABLE!"
inline constexpr std::int16_t kNotAllowedError = 101;     // "STARTED FUNCTION NOT ALLOWED!"

// Whether the front panel may change `parameter`: every parameter of the
// screens alone, and the receiver parameters the receiver does not only
// report (a value it reports has no limits or checks to ask).
bool panelMayChange(std::int16_t parameter);

}  // namespace extension
