// Character: the inputs' installation, layouts and the way from a key-queue
// entry to the KeyEvent that the consumer receives.

#include "input/keys/character.h"

#include "data/screens/navigation/key_tables.h"
#include "input/keys/character_state.h"
#include "kernel/core/interrupt_lock.h"
#include "kernel/drivers/driver_table.h"
#include "kernel/drivers/frontpanel_driver.h"
#include "platform/byteorder/byte_order.h"

namespace input {
namespace keys {

using namespace kernel;
namespace Code = CharacterCode;

// Used as a rollCountReader: rollkey passes a KnobReading as the request and takes the step count
// from it after the call.
Result readKnobCount(Instance driver, Argument request) {
    return callDriver(frontpanelDriverTable, DriverOperation::input, driver, request);
}

// The last column decides where rollkey gets its count. The keyboard has no reader, so the count
// must come with the call; the front panel names readKnobCount, so the count comes from the driver
// and the call's argument is not read.
const std::array<CharacterInputDefinition, kInputs> InputDefinitions{{
    {0, 0, 1, InputKind::pcKeyboard, kNone, kKeyConsumer, kSpecialInstance, 3, nullptr},
    {1, 3, 1, InputKind::panelWithDriver, 0, kKeyConsumer, kSpecialInstance, 3, readKnobCount},
}};

namespace {

constexpr OperationName kInitName{kSource, "Character - Init"};
constexpr OperationName kInstallName{kSource, "Character - Install"};
constexpr OperationName kRemoveName{kSource, "Character - Remove"};
constexpr OperationName kInputName{kSource, "Character - Input"};
constexpr OperationName kInputFromKbrdName{kSource, "Character - InputFromKbrd"};
constexpr OperationName kRollkeyName{kSource, "Character - Rollkey"};
constexpr OperationName kRollkey2Name{kSource, "Character - Rollkey2"};
constexpr OperationName kSelectName{kSource, "Character - Select"};
constexpr OperationName kActivateTestKeysName{kSource, "Character - activateTestKeys"};
constexpr OperationName kGetGroupIdName{kSource, "Character - GetGroupId"};
constexpr OperationName kReceiveProtocolName{kSource, "Character - receiveProtocol"};
constexpr OperationName kProtocolName{kSource, "character_protocol"};
constexpr OperationName kErrorName{kSource, "Character - Error"};

CharacterState character{};

// Event kinds of character_protocol: knob steps of the two knobs; every
// other kind carries a key code.
constexpr std::uint8_t kFirstRollEvent = 6;
constexpr std::uint8_t kSecondRollEvent = 7;
// protocol tests only for the two roll kinds, so the keyboard and panel kinds take the same key
// code path.
constexpr std::uint8_t kKeyboardEvent = 3;
constexpr std::uint8_t kPanelEvent = 5;

// States 8 and 9 have no plane of their own: scanCodeKey turns 8 into plane 6 and 9 into plane 0.
// Planes run from 0 to 6, so state 7 gives no key.
constexpr std::uint16_t kStateCountedAsSix = 8;
constexpr std::uint16_t kStateCountedAsZero = 9;
constexpr std::uint16_t kLastPlaneState = 6;

// The keyboard's shift state: no keyboard on this board reports its shift
// keys, so it is always 6, whose plane is empty.
std::uint16_t keyboardState() { return 6; }

// Each kind other than pcKeyboard counts as a panel grid. Install and select use this to refuse a
// layout of the wrong type, panelCode to refuse a keyboard input.
std::uint8_t layoutTypeFor(InputKind kind) {
    return kind == InputKind::pcKeyboard ? kPcKeyboardLayout : kPanelGridLayout;
}

// Call this only for an installed input: init sets the layout to kNoLayout, and installInput
// stores a real table index before it sets the installed mark.
const KeyboardLayout& selectedLayout(Instance number) { return romdata::kKeyboardLayouts[inputState(number).layout]; }

// Checks the layout type, prepares the driver if the kind has one, and writes the input's state
// last. A failure on the way returns early, so the input does not count as installed and install
// can be called for it again.
Result installInput(Instance number) {
    const CharacterInputDefinition& input = definitionOf(number);
    if (romdata::kKeyboardLayouts[input.layout].type != layoutTypeFor(input.kind)) return Code::wrongLayoutType;
    if (input.kind == InputKind::panelWithDriver) {
        const Result installed = callDriver(frontpanelDriverTable, DriverOperation::install, input.driverInstance,
                                            kNoArgument);
        // Only a failure stops here; another answer than kDone is accepted from the driver's
        // install. Pointing the driver at its key queue, in contrast, must answer exactly kDone.
        if (isFailure(installed)) return installed;
        if (const Result pointed = setDriverKeyQueue(input, input.standardQueue); pointed != kDone) return pointed;
    } else if (input.kind != InputKind::pcKeyboard) {
        return Code::cannotInstall;
    }
    CharacterInputState& input_state = inputState(number);
    input_state.layout = input.layout;
    input_state.currentQueue = input.standardQueue;
    input_state.installed = kInstalled;
    return kDone;
}

// A single input that is already installed answers alreadyInstalled. For the whole module such
// inputs are skipped: with the keyboard installed and the panel not, only the panel is installed
// and the answer is kDone.
Result install(Instance number) {
    if (!isInitialised()) return Code::notInitialised;
    if (number != kWholeModule) {
        if (!isInput(number)) return Code::badInput;
        return isInstalled(number) ? Result{Code::alreadyInstalled} : installInput(number);
    }
    for (Instance each = kPcKeyboardInput; each <= kFrontPanelInput; ++each) {
        if (isInstalled(each)) continue;
        // The first failure ends the loop; inputs installed before it stay installed.
        if (const Result result = installInput(each); result != kDone) return result;
    }
    return kDone;
}

// The driver's answer to remove is not looked at, so the input loses its mark in either case.
// Layout and queue keep their old values until the next installInput overwrites them.
Result removeInput(Instance number) {
    const CharacterInputDefinition& input = definitionOf(number);
    if (hasDriver(input)) callDriver(frontpanelDriverTable, DriverOperation::remove, input.driverInstance, kNoArgument);
    inputState(number).installed = 0;
    return kDone;
}

// An input that must be installed for the call.
Result checkInput(Instance number) {
    if (!isInitialised()) return Code::notInitialised;
    // A valid input that is not installed gets the same badInput as a number that is no input.
    return isInput(number) && isInstalled(number) ? kDone : Result{Code::badInput};
}

// Hands the event on to the input's consumer; a reportable answer is
// reported here as well.
Result consume(Instance number, const KeyEvent& event) {
    const CharacterInputDefinition& input = definitionOf(number);
    // The event is const here, so the consumer gets the address of a local copy. The copy ends
    // with this function, so the address must not be kept beyond the call.
    KeyEvent handed = event;
    const Result result = callRegistered(input.consumer, input.consumerInstance, argumentOf(&handed));
    return report(result, kProtocolName, number, kNoArgument);
}

// The event kind decides what value means: a signed step count for the roll kinds, otherwise an
// index into the key code table, which supplies the event's group and index.
Result protocol(Instance number, std::int32_t value, std::uint8_t eventKind) {
    if (eventKind == kFirstRollEvent || eventKind == kSecondRollEvent) {
        const auto roll = static_cast<std::uint16_t>(eventKind == kFirstRollEvent ? 0 : 1);
        // The key code field carries the steps. Three steps back on the second knob become the
        // event {-3, roll, 1, 0}, and no range check applies to them.
        return consume(number, KeyEvent{static_cast<std::int16_t>(value), KeyGroup::roll, roll, 0});
    }
    // No key is not an error: it ends here without an event, before the range check could see it.
    if (value == kNoKey) return kDone;
    if (value < 0 || value >= static_cast<std::int32_t>(kKeyCodes)) {
        return report(Code::keyCodeRange, kProtocolName, number, kNoArgument);
    }
    const KeyCodeEntry& entry = romdata::kKeyCodeTable[static_cast<std::size_t>(value)];
    return consume(number, KeyEvent{static_cast<std::int16_t>(value), entry.group, entry.index, 0});
}

Result panelCode(Instance number, Argument argument) {
    if (const Result checked = checkInput(number); checked != kDone) return checked;
    if (argument == kNoArgument) return Code::noArgument;
    if (layoutTypeFor(definitionOf(number).kind) != kPanelGridLayout) return Code::notAPanelInput;
    // Read as signed 16 bits and used as unsigned, so a stored -1 is looked up as 65535.
    const auto rawCode = static_cast<std::uint16_t>(recordAt<const std::int16_t>(argument));
    return protocol(number, panelKeyAt(selectedLayout(number), rawCode), kPanelEvent);
}

// The key code of a keyboard scan code in the selected layout's plane of
// the keyboard state; none for a state or code without a plane entry.
KeyCode scanCodeKey(Instance number, std::uint16_t scanCode) {
    std::uint16_t plane = keyboardState();
    if (plane == kStateCountedAsSix) plane = kLastPlaneState;
    if (plane == kStateCountedAsZero) plane = 0;
    const KeyboardLayout& layout = selectedLayout(number);
    // Both indexes are checked before the table is read. The type check is needed because only a
    // keyboard layout is arranged in planes of kPcScanCodes entries.
    if (plane > kLastPlaneState || scanCode >= kPcScanCodes || layout.type != kPcKeyboardLayout) return kNoKey;
    // The planes lie one behind the other: in state 6, scan code 10 is read at 6 * kPcScanCodes +
    // 10.
    return static_cast<KeyCode>(layout.codes[plane * kPcScanCodes + scanCode]);
}

Result keyboardCharacter(Instance number, Argument argument) {
    if (argument == kNoArgument) return Code::noKeyboardArgument;
    if (const Result checked = checkInput(number); checked != kDone) return checked;
    const KeyboardCharacter& typed = recordAt<const KeyboardCharacter>(argument);
    // A set flag means the code is already a key code and is used as it stands; otherwise it is a
    // scan code and goes through the layout.
    const KeyCode code = typed.flag != 0 ? typed.code : scanCodeKey(number, typed.code);
    // The result is dropped on purpose of the kDone answer below: protocol and consume have
    // already reported a bad code or a consumer's answer, and the caller does not learn of it.
    protocol(number, code, kKeyboardEvent);
    return kDone;
}

Result rollkey(Instance number, std::uint8_t roll, Argument argument) {
    if (const Result checked = checkInput(number); checked != kDone) return checked;
    const CharacterInputDefinition& input = definitionOf(number);
    std::int32_t count = 0;
    // A reader takes precedence over the argument. Without one the argument is required, and a
    // missing one answers noArgument.
    if (input.rollCountReader != nullptr) {
        kernel::KnobReading reading{roll, 0};
        const Result read = input.rollCountReader(input.driverInstance, argumentOf(&reading));
        if (isFailure(read)) return read;
        // Only the low 16 bits count, taken as signed: 0xFFFE becomes two steps back, -2.
        count = static_cast<std::int16_t>(reading.steps & 0xFFFF);
    } else if (argument != kNoArgument) {
        count = recordAt<const std::int16_t>(argument);
    } else {
        return Code::noArgument;
    }
    return protocol(number, count, roll == 0 ? kFirstRollEvent : kSecondRollEvent);
}

Result select(Instance number, Argument argument) {
    // Lives until the function returns, so the checks and the layout change happen under one hold.
    InterruptLockHold hold;
    if (const Result checked = checkInput(number); checked != kDone) return checked;
    if (argument == kNoArgument) return Code::noArgument;
    const std::uint8_t layout = recordAt<const std::uint8_t>(argument);
    // The range test must come first, as it keeps the type test from indexing past the layout
    // table.
    if (layout >= kKeyboardLayouts ||
        romdata::kKeyboardLayouts[layout].type != layoutTypeFor(definitionOf(number).kind)) {
        return Code::wrongLayoutType;
    }
    inputState(number).layout = layout;
    return kDone;
}

// Turns a queue entry into a call of the matching entry point. The input number is not checked
// here, because each of those entry points does so through checkInput.
Result receiveProtocol(Instance number, Argument argument) {
    if (!isInitialised()) return Code::notInitialised;
    if (argument == kNoArgument) return Code::badEntryKind;
    const FrontpanelInputCall& entry = recordAt<const FrontpanelInputCall>(argument);
    // A local copy whose address is handed on; it stays valid for the whole call. For an input
    // with a rollCountReader the roll calls ignore it.
    auto value = static_cast<std::int16_t>(entry.value);
    switch (entry.kind) {
        case kFirstRollEntry:
            return character_rollkey(number, argumentOf(&value));
        case kSecondRollEntry:
            return character_rollkey2(number, argumentOf(&value));
        case kRawPanelCodeEntry:
            return character_input(number, argumentOf(&value));
        case kKeyCodeEntry: {
            // Flag 1 marks the value as a finished key code, so keyboardCharacter skips the scan
            // code lookup.
            KeyboardCharacter ready{1, entry.value};
            return character_inputFromKbrd(number, argumentOf(&ready));
        }
        default:
            return Code::badEntryKind;
    }
}

// Looks up a key code and writes its group and index into the caller's query record. Success
// answers kHandedBack, not kDone, and a code outside the table leaves the record unchanged.
Result groupId(Instance instance, Argument argument) {
    if (!isInitialised()) return Code::notInitialised;
    if (instance != kWholeModule) return Code::initInstance;
    if (argument == kNoArgument) return Code::noArgument;
    KeyGroupQuery& query = recordAt<KeyGroupQuery>(argument);
    if (query.keyCode < 0 || query.keyCode >= static_cast<std::int16_t>(kKeyCodes)) return Code::keyCodeRange;
    const KeyCodeEntry& entry = romdata::kKeyCodeTable[static_cast<std::size_t>(query.keyCode)];
    query.group = entry.group;
    query.index = entry.index;
    return kHandedBack;
}

Result activateTestKeys(Instance instance, Argument argument) {
    if (!isInitialised()) return Code::notInitialised;
    if (instance != kWholeModule) return Code::initInstance;
    if (argument == kNoArgument) return Code::noArgument;
    // Stores the caller's byte as it is; character_init sets it back to 0.
    character.testKeys = recordAt<const std::uint8_t>(argument);
    return kHandedBack;
}

// Slots 3, 8, 15 and 16 of the 18 are not listed and fall to character_error.
constexpr auto characterSlots = methodSlots<18>(character_error, {
    {0, character_init},
    {1, character_install},
    {2, character_remove},
    {4, character_inputFromKbrd},
    {5, character_input},
    {6, character_rollkey},
    {7, character_rollkey2},
    {9, character_select},
    {10, character_switchToAuxiliaryInput},
    {11, character_deleteAuxQueueEntries},
    {12, character_switchToStandardInput},
    {13, character_activateTestKeys},
    {14, character_getGroupId},
    {17, character_receiveProtocol},
});

}  // namespace

CharacterState& state() { return character; }

// Tells the driver which queue to put its key entries in. The number travels in the payload with
// its high byte first, so queue 1 is stored as 00 01.
Result setDriverKeyQueue(const CharacterInputDefinition& input, Instance queue) {
    FrontpanelRequest keyQueue{FrontpanelRequestCode::keyQueue, kNoFrontpanelAnswer, {}};
    byteorder::store_be16(keyQueue.payload.data(), static_cast<std::uint16_t>(queue));
    const Result result =
        callDriver(frontpanelDriverTable, DriverOperation::inctl, input.driverInstance, argumentOf(&keyQueue));
    return result;
}

}  // namespace keys

using namespace kernel;
using namespace keys;

const ModuleDescriptor characterDescriptor = describeModule(kSpecialModuleKind, kAllMethodsLocked, characterSlots);

Result character_init(Instance instance, Argument argument) {
    CharacterState& module = state();
    // Cleared before the instance check and set again only after the inputs are reset, so a
    // refused init leaves the module uninitialised.
    module.initialised = 0;
    if (instance != kWholeModule) return report(CharacterCode::initInstance, kInitName, instance, argument);
    // Drops the installed marks too, so each input must be installed again after an init.
    module.inputs.fill(CharacterInputState{0, kNoLayout, 0, 0});
    module.testKeys = 0;
    module.initialised = -1;
    return kDone;
}

// The argument has no effect on the installation; it is only passed on to report.
Result character_install(Instance instance, Argument argument) {
    return report(install(instance), kInstallName, instance, argument);
}

Result character_remove(Instance instance, Argument argument) {
    return report(forInputs(instance, removeInput), kRemoveName, instance, argument);
}

Result character_error(Instance instance, Argument argument) {
    return report(CharacterCode::noOperation, kErrorName, instance, argument);
}

Result character_inputFromKbrd(Instance instance, Argument argument) {
    return report(keyboardCharacter(instance, argument), kInputFromKbrdName, instance, argument);
}

Result character_input(Instance instance, Argument argument) {
    return report(panelCode(instance, argument), kInputName, instance, argument);
}

Result character_rollkey(Instance instance, Argument argument) {
    return report(rollkey(instance, 0, argument), kRollkeyName, instance, argument);
}

// Differs from character_rollkey only in the knob number, 1 instead of 0, which selects both the
// driver reading and the event kind.
Result character_rollkey2(Instance instance, Argument argument) {
    return report(rollkey(instance, 1, argument), kRollkey2Name, instance, argument);
}

Result character_select(Instance instance, Argument argument) {
    return report(select(instance, argument), kSelectName, instance, argument);
}

Result character_activateTestKeys(Instance instance, Argument argument) {
    return report(activateTestKeys(instance, argument), kActivateTestKeysName, instance, argument);
}

Result character_getGroupId(Instance instance, Argument argument) {
    return report(groupId(instance, argument), kGetGroupIdName, instance, argument);
}

Result character_receiveProtocol(Instance instance, Argument argument) {
    return report(receiveProtocol(instance, argument), kReceiveProtocolName, instance, argument);
}

}  // namespace input
