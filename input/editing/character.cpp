/*
 * Installs and removes the two key inputs and takes the key-queue entries that come back for them.
 * Install, remove and receiveProtocol each run an inner function that returns a plain code, which
 * the public method then hands to report under its own operation name. They share one record with
 * a readiness mark and an installed mark per input, and character_init must set it up first. A
 * queue entry is accepted only for an installed input and is routed by its kind; a knob entry goes
 * on to the Frontpanel driver when the input has one.
 */
#include "input/editing/character.h"

#include <array>

#include "kernel/drivers/driver_table.h"
#include "kernel/drivers/frontpanel_driver.h"
#include "platform/byteorder/byte_order.h"

namespace input {
namespace {

using namespace kernel;
namespace Code = CharacterCode;

constexpr const char* kSource = "CHARACTE";
constexpr OperationName kInitName{kSource, "Character - Init"};
constexpr OperationName kInstallName{kSource, "Character - Install"};
constexpr OperationName kRemoveName{kSource, "Character - Remove"};
constexpr OperationName kInputName{kSource, "Character - Input"};
constexpr OperationName kRollkeyName{kSource, "Character - Rollkey"};
constexpr OperationName kRollkey2Name{kSource, "Character - Rollkey2"};
constexpr OperationName kReceiveProtocolName{kSource, "Character - receiveProtocol"};
constexpr OperationName kErrorName{kSource, "Character - Error"};

constexpr std::int16_t kReady = -1;
constexpr std::int16_t kInstalled = -1;

enum class InputKind : std::uint8_t { pcKeyboard = 0, frontPanelWithDriver = 2 };

struct InputDefinition {
    InputKind kind;
    Instance driverInstance;  // kNone: no driver
    Instance standardQueue;
};

// Indexed by input number, so the rows must keep the order of kPcKeyboardInput (0) and
// kFrontPanelInput (1). A row's queue is read only when the row has a driver.
constexpr std::array<InputDefinition, 2> InputDefinitions{{
    {InputKind::pcKeyboard, kNone, 3},
    {InputKind::frontPanelWithDriver, 0, 3},
}};

struct CharacterState {
    std::int16_t initialised;  // kReady after Init
    std::array<std::int16_t, InputDefinitions.size()> installed;
};

// Starts zeroed, and zero is not kReady, so until character_init has run, install, remove and
// receiveProtocol answer notInitialised.
CharacterState character{};

bool isInitialised() { return character.initialised == kReady; }
bool isInput(Instance number) { return number == kPcKeyboardInput || number == kFrontPanelInput; }
// Does no range check: a negative number would become a huge index. Callers test isInput first or
// loop over the two input numbers.
std::size_t indexOf(Instance number) { return static_cast<std::size_t>(number); }
bool isInstalled(Instance number) { return character.installed[indexOf(number)] == kInstalled; }
const InputDefinition& definitionOf(Instance number) { return InputDefinitions[indexOf(number)]; }
bool hasDriver(const InputDefinition& input) { return input.kind == InputKind::frontPanelWithDriver; }

// Installs the Frontpanel driver and has it post its key calls into the
// input's standard queue.
Result installDriver(const InputDefinition& input) {
    const Result installed =
        callDriver(frontpanelDriverTable, DriverOperation::install, input.driverInstance, kNoArgument);
    // Only a code that isFailure recognises stops here. After any other answer the queue request
    // still goes out, and its code becomes the result.
    if (isFailure(installed)) return installed;
    FrontpanelRequest keyQueue{FrontpanelRequestCode::keyQueue, kNoFrontpanelAnswer, {}};
    // The payload holds the queue number high byte first: queue 3 is stored as the bytes 0 and 3.
    byteorder::store_be16(keyQueue.payload.data(), static_cast<std::uint16_t>(input.standardQueue));
    return callDriver(frontpanelDriverTable, DriverOperation::inctl, input.driverInstance, argumentOf(&keyQueue));
}

// The mark is set last, so an input whose driver step answers anything but kDone stays uninstalled
// and a later install tries it again.
Result installInput(Instance number) {
    const InputDefinition& input = definitionOf(number);
    if (hasDriver(input)) {
        if (const Result result = installDriver(input); result != kDone) return result;
    }
    character.installed[indexOf(number)] = kInstalled;
    return kDone;
}

Result install(Instance number) {
    if (!isInitialised()) return Code::notInitialised;
    if (number != kWholeModule) {
        if (!isInput(number)) return Code::badInput;
        return isInstalled(number) ? Result{Code::alreadyInstalled} : installInput(number);
    }
    // Installed inputs are skipped here, while the single form answers alreadyInstalled for them.
    // The loop stops at the first result other than kDone; if input 1 fails, input 0 stays
    // installed.
    for (Instance each = kPcKeyboardInput; each <= kFrontPanelInput; ++each) {
        if (isInstalled(each)) continue;
        if (const Result result = installInput(each); result != kDone) return result;
    }
    return kDone;
}

// The driver's answer is not looked at: the mark is cleared whatever the driver returns.
void removeInput(Instance number) {
    const InputDefinition& input = definitionOf(number);
    if (hasDriver(input)) {
        callDriver(frontpanelDriverTable, DriverOperation::remove, input.driverInstance, kNoArgument);
    }
    character.installed[indexOf(number)] = 0;
}

Result remove(Instance number) {
    if (!isInitialised()) return Code::notInitialised;
    if (number != kWholeModule) {
        // A number that is no input and an input that is not installed give the same code, 3501.
        // The whole-module form below passes over uninstalled inputs and still ends with kDone.
        if (!isInput(number) || !isInstalled(number)) return Code::badInput;
        removeInput(number);
        return kDone;
    }
    for (Instance each = kPcKeyboardInput; each <= kFrontPanelInput; ++each) {
        if (isInstalled(each)) removeInput(each);
    }
    return kDone;
}

// A knob step: the front panel's driver has counted the steps, which are
// taken here; an input without driver carries them in the call itself.
// They go no further until the key automata exist.
Result rollkey(Instance number, std::uint8_t rollNumber, Argument argument) {
    const InputDefinition& input = definitionOf(number);
    if (!hasDriver(input)) return kDone;
    KnobReading reading{rollNumber, 0};
    const Result result =
        callDriver(frontpanelDriverTable, DriverOperation::input, input.driverInstance, argumentOf(&reading));
    if (!isFailure(result)) return kDone;
    // A failure is reported here under the name of the knob concerned. What report returns goes
    // back through receiveProtocol, so character_receiveProtocol passes it to report once more.
    return report(result, rollNumber == 0 ? kRollkeyName : kRollkey2Name, number, argument);
}

// A raw front-panel key code: accepted; there is no key automaton yet to
// hand it to.
Result panelCode(Instance number, Argument argument) {
    if (!hasDriver(definitionOf(number))) return report(Code::notAPanelInput, kInputName, number, argument);
    return kDone;
}

Result receiveProtocol(Instance number, Argument argument) {
    if (!isInitialised()) return Code::notInitialised;
    if (!isInput(number) || !isInstalled(number)) return Code::badInput;
    // Must come before the switch, which reads the record behind the argument. Kinds 1 and 2
    // become roll numbers 0 and 1; a kind without a case, such as 4, gets the same 3522 as no
    // argument.
    if (argument == kNoArgument) return Code::badEntryKind;
    switch (recordAt<const FrontpanelInputCall>(argument).kind) {
        case kFirstRollEntry:
            return rollkey(number, 0, argument);
        case kSecondRollEntry:
            return rollkey(number, 1, argument);
        case kRawPanelCodeEntry:
            return panelCode(number, argument);
        case kKeyCodeEntry:
            return kDone;
        default:
            return Code::badEntryKind;
    }
}

constexpr auto characterSlots = methodSlots<18>(character_error, {
    {0, character_init},
    {1, character_install},
    {2, character_remove},
    {17, character_receiveProtocol},
});

}  // namespace

const ModuleDescriptor characterDescriptor = describeModule(kSpecialModuleKind, kAllMethodsLocked, characterSlots);

Result character_init(Instance instance, Argument argument) {
    // Readiness is withdrawn before the instance is checked, so a refused Init leaves even a
    // previously ready module uninitialised.
    character.initialised = 0;
    if (instance != kWholeModule) return report(Code::initInstance, kInitName, instance, argument);
    character.installed.fill(0);
    character.initialised = kReady;
    return kDone;
}

Result character_install(Instance instance, Argument argument) {
    return report(install(instance), kInstallName, instance, argument);
}

Result character_remove(Instance instance, Argument argument) {
    return report(remove(instance), kRemoveName, instance, argument);
}

Result character_error(Instance instance, Argument argument) {
    return report(Code::noOperation, kErrorName, instance, argument);
}

Result character_receiveProtocol(Instance instance, Argument argument) {
    return report(receiveProtocol(instance, argument), kReceiveProtocolName, instance, argument);
}

}  // namespace input
