// The password entries of the lock box (menu 2), of setting or changing
// the password (menu 32) and of deleting it (menu 33). Setting a password
// takes it twice; with protection on, the old one is asked first. The
// outcome of each entry shows as a user error notice.
//
// An entry that holds no number (a sign or a point alone) matches no
// password and lies outside the allowed range: in the lock box it counts as
// a wrong password and the box asks again, so the panel cannot be left
// without an entry session.
//
// The password is held as the receiver parameter the operator set. The
// typed entry leaves the entry field as soon as it has been read, so that
// no password stays behind in it; neither is reported or logged. After
// wrong passwords the lock box waits longer and longer before it takes the
// next (unlock_delay.h); its keys do nothing meanwhile.

#include <array>
#include <cstring>

#include "extension/core/services.h"
#include "extension/core/state.h"
#include "extension/extension.h"
#include "extension/protection/password_editor.h"
#include "extension/protection/unlock_delay.h"
#include "extension/sessions/session_block.h"
#include "input/editing/editor.h"
#include "input/editing/editor_machine.h"
#include "kernel/core/agency.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "paramdb/screen_parameters/parameter.h"
#include "paramdb/units/unit_neighbour_modules.h"
#include "screens/navigation/menu.h"
#include "screens/screen_object.h"

namespace extension {
namespace {

using namespace kernel;
using sessions::SessionBlock;

constexpr OperationName kStartName{kExtensionSource, "Extension - control Start Password Editor"};
constexpr OperationName kInputName{kExtensionSource, "Extension - inputKeyPwEditor"};

constexpr std::int16_t kLockMenu = 2;
constexpr std::int16_t kSetMenu = 32;
constexpr std::int16_t kDeleteMenu = 33;
constexpr Instance kEntrySession = 32;
// Screen parameters: the typed text (9 characters with its end) and the
// step of the entry.
constexpr std::int16_t kEntryText = 245;
constexpr std::int16_t kEntryStep = 246;
constexpr std::size_t kEntryTextBytes = 9;
constexpr std::int16_t kCancelKey = 321;
constexpr std::uint8_t kInt32Value = 0;
constexpr std::uint8_t kTextValue = 4;

namespace Step {
inline constexpr std::int16_t unlock = 0;
inline constexpr std::int16_t oldPassword = 1;
inline constexpr std::int16_t newPassword = 2;
inline constexpr std::int16_t confirmation = 3;
}  // namespace Step

namespace Notice {
inline constexpr std::int16_t correctable = 120;
inline constexpr std::int16_t changed = 230;
inline constexpr std::int16_t notChanged = 231;
inline constexpr std::int16_t deleted = 232;
inline constexpr std::int16_t wrong = 233;
}  // namespace Notice

constexpr std::int32_t kLowestPassword = 100;
constexpr std::int32_t kHighestPassword = 99999999;

// What an ended entry holds: a number, or nothing that reads as one.
struct Entry {
    bool isNumber;
    std::int32_t value;

    bool equals(std::int32_t other) const { return isNumber && value == other; }
    bool isAllowedPassword() const { return isNumber && value >= kLowestPassword && value <= kHighestPassword; }
};

Result readPassword(std::int32_t& password) {
    ParameterReadAccess read{kInt32Value, kNone, 0, sizeof password, 0, 0, 0, &password};
    const Result r = extensionServices().getValue(PAR_PASSWORD, argumentOf(&read));
    return isFailure(r) ? r : kDone;
}

Result storePassword(std::int32_t password) {
    paramdb::ParameterPlaceAccess place{kInt32Value, kNone, 0, 0, &password, 0, 0};
    if (const Result r = extensionServices().placeUpdate(PAR_PASSWORD, argumentOf(&place)); isFailure(r)) return r;
    return transferElement(PAR_PASSWORD, 0, kExtensionMessageTemplate, 0);
}

Result readEntryText(std::array<char, kEntryTextBytes>& text) {
    ParameterReadAccess read{kTextValue, kNone, 0, static_cast<std::uint16_t>(text.size()), 0, 0, 0, text.data()};
    const Result r = extensionServices().getValue(kEntryText, argumentOf(&read));
    return isFailure(r) ? r : kDone;
}

Result clearEntryText() {
    const char empty = '\0';
    paramdb::ParameterPlaceAccess place{kTextValue, kNone, 0, 0, &empty, sizeof empty, 0};
    const Result r = paramdb::parameter_place(kEntryText, argumentOf(&place));
    return isFailure(r) ? r : kDone;
}

// An empty entry field and a new session of the entry editor on it.
Result askAgain(const AnswerAddress& answer) {
    if (const Result r = clearEntryText(); isFailure(r)) return r;
    input::EditorSessionRequest request{{}, kEntryText, kNone, {}, answer};
    return extensionServices().startEditor(kEntrySession, argumentOf(&request));
}

// The lock box's next entry after a wrong password, once its delay has run
// out; nothing when the box has gone meanwhile.
AnswerAddress delayedEntryAnswer{kNobodyAnswered, kNotAModule, kNone, 0};

Result startDelayedEntry(Instance, Argument) {
    constexpr std::uint32_t kTakenDown = 4;
    if (extensionState().passwordMenu != kLockMenu || screens::menu_constructionState(kLockMenu) == kTakenDown) {
        return kDone;
    }
    return askAgain(delayedEntryAnswer);
}

AgencyTimerKey delayedEntryTimer() { return {startDelayedEntry, kWholeModule, kNoArgument}; }

// The lock box's next entry: at once, or after the delay that the wrong
// passwords so far have earned. A delay that was running is replaced.
Result askAgainAfterDelay(const AnswerAddress& answer) {
    const std::uint16_t delay = unlockDelayTicks(wrongPasswords());
    AgencyTimerKey key = delayedEntryTimer();
    const Result removed = agency_removeTime(kTimerList, argumentOf(&key));
    if (removed != kDone && removed != AgencyCode::noSuchTimerToRemove && removed != AgencyCode::noTimers) return removed;
    if (delay == 0) return askAgain(answer);
    if (const Result r = clearEntryText(); isFailure(r)) return r;
    delayedEntryAnswer = answer;
    AgencyTimerRequest timer{delay, TimerKind::singleCall, key.handler, key.instance, key.argument};
    const Result r = agency_setTime(kTimerList, argumentOf(&timer));
    return isFailure(r) ? r : kDone;
}

Result closeMenu(std::int16_t menu, SessionBlock block) {
    block.setFirstWord(screens::MenuOrderKind::push);
    return extensionServices().stopMenu(menu, block.argument());
}

Result placeAndTransfer(std::int16_t parameter, std::int16_t value, const AnswerAddress& answer) {
    if (const Result r = placeElement(parameter, 0, value); isFailure(r)) return r;
    const Result r = transferElement(parameter, 0, answer);
    return isFailure(r) ? r : kDone;
}

Result showThenClose(std::int16_t notice, const SessionBlock& block) {
    if (const Result r = showUserError(notice); isFailure(r)) return r;
    return closeMenu(extensionState().passwordMenu, block);
}

// The step an entry in `menu` starts with, by whether protection is on.
Result firstStep(std::int16_t menu, std::int16_t protection, std::int16_t& step) {
    if (menu == kLockMenu) {
        if (protection == 0) return PasswordCode::nothingToUnlock;
        step = Step::unlock;
    } else if (menu == kSetMenu || menu == kDeleteMenu) {
        step = protection == 0 ? Step::newPassword : Step::oldPassword;
    } else {
        step = protection;
    }
    return kDone;
}

// A box taken down under a running entry (the receiver brought up another
// screen while a password was being set or deleted; the lock box itself
// stays until its password comes) ends the entry with it, so that no hidden
// editor keeps the keys; the typed text goes too.
Result endEntryWithTheBox() {
    const std::uint16_t machine = input::editor_machineState(kEntrySession);
    if (machine == input::EditorMachineState::free || machine == input::EditorMachineState::prepared) return kDone;
    input::EditorSessionRequest request{{}, kNone, kNone, {}, kExtensionMessageTemplate};
    if (const Result r = extensionServices().breakEditor(kEntrySession, argumentOf(&request)); isFailure(r)) return r;
    return clearEntryText();
}

Result startPasswordEditor(Argument argument) {
    if (argument == kNoArgument) return ExtensionCode::missingArgument;
    const auto& control = recordAt<const screens::ControlArgument>(argument);
    if (control.code == screens::ControlCode::destruct) return endEntryWithTheBox();
    if (control.code != screens::ControlCode::construct) return kDone;
    std::int16_t protection = 0;
    if (const Result r = readElement(PAR_PASSWORD_STATE, 0, protection); isFailure(r)) return r;
    extensionState().passwordMenu = control.owner;
    std::int16_t step = Step::unlock;
    if (const Result r = firstStep(control.owner, protection, step); isFailure(r)) return r;
    if (const Result r = placeElement(kEntryStep, 0, step); isFailure(r)) return r;
    return control.owner == kLockMenu ? askAgainAfterDelay(control.answer) : askAgain(control.answer);
}

Result unlock(const Entry& entry, std::int32_t password, const SessionBlock& block) {
    if (entry.equals(password)) {
        noteRightPassword();
        if (const Result r = placeAndTransfer(PAR_MENU_AUTO_RETURN, 1, block.answer()); isFailure(r)) return r;
        return closeMenu(kLockMenu, block);
    }
    noteWrongPassword();
    if (const Result r = askAgainAfterDelay(block.answer()); isFailure(r)) return r;
    return showUserError(Notice::wrong);
}

Result takeOldPassword(const Entry& entry, std::int32_t password, const SessionBlock& block) {
    if (!entry.equals(password)) return showThenClose(Notice::wrong, block);
    if (const Result r = placeElement(kEntryStep, 0, Step::newPassword); isFailure(r)) return r;
    return askAgain(block.answer());
}

Result takeNewPassword(const Entry& entry, const SessionBlock& block) {
    if (!entry.isAllowedPassword()) {
        if (const Result r = showUserError(Notice::correctable); isFailure(r)) return r;
        return askAgain(block.answer());
    }
    extensionState().firstNewPassword = entry.value;
    if (const Result r = placeElement(kEntryStep, 0, Step::confirmation); isFailure(r)) return r;
    return askAgain(block.answer());
}

Result confirmNewPassword(const Entry& entry, const SessionBlock& block) {
    if (!entry.equals(extensionState().firstNewPassword)) return showThenClose(Notice::notChanged, block);
    if (const Result r = storePassword(entry.value); isFailure(r)) return r;
    if (const Result r = placeAndTransfer(PAR_PASSWORD_STATE, 1, block.answer()); isFailure(r)) return r;
    return showThenClose(Notice::changed, block);
}

Result setPassword(const Entry& entry, std::int16_t step, std::int32_t password, const SessionBlock& block) {
    switch (step) {
        case Step::oldPassword:
            return takeOldPassword(entry, password, block);
        case Step::newPassword:
            return takeNewPassword(entry, block);
        case Step::confirmation:
            return confirmNewPassword(entry, block);
        default:
            return kDone;
    }
}

Result deletePassword(const Entry& entry, std::int32_t password, const SessionBlock& block) {
    if (!entry.equals(password)) return showThenClose(Notice::notChanged, block);
    if (const Result r = placeAndTransfer(PAR_PASSWORD_STATE, 0, block.answer()); isFailure(r)) return r;
    return showThenClose(Notice::deleted, block);
}

// Ends the editor session and reads what it left in the entry field.
Result endSession(const SessionBlock& block, Entry& entry) {
    input::EditorSessionRequest request{{}, block.firstWord(), kNone, block.keyEvent(), block.answer()};
    if (const Result r = extensionServices().stopEditor(kEntrySession, argumentOf(&request)); isFailure(r)) return r;
    std::array<char, kEntryTextBytes> text{};
    if (const Result r = readEntryText(text); isFailure(r)) return r;
    if (const Result r = clearEntryText(); isFailure(r)) return r;
    const TypedNumber typed = readTypedNumber({text.data(), ::strnlen(text.data(), text.size())});
    if (isFailure(typed.result) && typed.result != PasswordCode::noDigits) return typed.result;
    entry = {typed.result == kDone, typed.value};
    return kDone;
}

Result cancelEntry(const SessionBlock& block) {
    const std::int16_t menu = extensionState().passwordMenu;
    if (menu == kLockMenu) return kDone;
    input::EditorSessionRequest request{{}, block.firstWord(), kNone, block.keyEvent(), block.answer()};
    if (const Result r = extensionServices().breakEditor(kEntrySession, argumentOf(&request)); isFailure(r)) return r;
    return closeMenu(menu, block);
}

Result inputKeyPwEditor(Argument argument) {
    if (argument == kNoArgument) return ExtensionCode::missingArgument;
    const SessionBlock block = sessions::readSessionBlock(argument);
    if (block.firstWord() == kCancelKey) return cancelEntry(block);
    Entry entry{};
    if (const Result r = endSession(block, entry); isFailure(r)) return r;
    std::int16_t step = 0;
    if (const Result r = readElement(kEntryStep, 0, step); isFailure(r)) return r;
    std::int32_t password = 0;
    if (const Result r = readPassword(password); isFailure(r)) return r;
    switch (extensionState().passwordMenu) {
        case kLockMenu:
            return unlock(entry, password, block);
        case kSetMenu:
            return setPassword(entry, step, password, block);
        case kDeleteMenu:
            return deletePassword(entry, password, block);
        default:
            return kDone;
    }
}

}  // namespace

bool passwordKeys() {
    constexpr std::uint32_t kNeverBuilt = 0;
    constexpr std::uint32_t kTakenDown = 4;
    for (const std::int16_t menu : {kLockMenu, kSetMenu, kDeleteMenu}) {
        const std::uint32_t state = screens::menu_constructionState(menu);
        if (state != kNeverBuilt && state != kTakenDown) return true;
    }
    return input::editor_machineState(kEntrySession) != input::EditorMachineState::free;
}

std::int16_t passwordBoxUp() {
    constexpr std::uint32_t kTakenDown = 4;
    const std::int16_t menu = extensionState().passwordMenu;
    if (menu != kSetMenu && menu != kDeleteMenu) return kNone;
    const std::uint32_t state = screens::menu_constructionState(menu);
    return state == 0 || state == kTakenDown ? kNone : menu;
}

Result extension_controlStartPasswordEditor(Instance instance, Argument argument) {
    return report(startPasswordEditor(argument), kStartName, instance, argument);
}

Result extension_inputKeyPwEditor(Instance instance, Argument argument) {
    return report(inputKeyPwEditor(argument), kInputName, instance, argument);
}

}  // namespace extension
