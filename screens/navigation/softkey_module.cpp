// The Softkey module's frame: its method table, Init, Install with the
// group rings and the validation of each definition, and the error slots.

#include <array>

#include "data/screens/softkey_definitions.h"
#include "screens/navigation/softkey.h"

namespace screens {
namespace {

using namespace kernel;
namespace Code = SoftkeyCode;
namespace Flag = SoftkeyFlag;

constexpr const char* kSource = "SOFTKEY";
constexpr OperationName kInitName{kSource, "Softkey - Init"};
constexpr OperationName kInstallName{kSource, "Softkey - Install"};
constexpr OperationName kErrorName{kSource, "Softkey - Error"};

constexpr std::size_t kSoftkeySlots = 15;
constexpr std::int16_t kReady = -1;
constexpr std::int8_t kInstalled = -1;
constexpr std::int8_t kNoOperation = -1;
constexpr std::uint8_t kNoInput = 100;

struct SoftkeyState {
    std::int8_t installed;  // kInstalled or 0
    std::int16_t owner;
    std::int8_t operationIndex;  // kNoOperation: none
    std::uint8_t groupCount;
    std::int16_t groupLink;  // the next key of the group ring; -6 until installed
    std::uint8_t keyFlags;
    std::uint8_t lastInput;  // kNoInput: none
    std::int8_t operationCounter;
};

struct SoftkeyModule {
    std::int16_t ready;  // kReady after Init
    Instance current;
    std::array<SoftkeyState, kSoftkeys> states;
};

SoftkeyModule softkey{};

bool isKey(Instance instance) { return instance >= 0 && instance < static_cast<Instance>(kSoftkeys); }
SoftkeyState& stateOf(Instance key) { return softkey.states[static_cast<std::size_t>(key)]; }
const SoftkeyDefinition& definitionOf(Instance key) {
    return romdata::kSoftkeyDefinitions[static_cast<std::size_t>(key)];
}
bool any(std::uint16_t flags, std::uint16_t bits) { return (flags & bits) != 0; }

// Links the key into the ring of its group number: behind the first other
// installed key of the group, or alone.
void linkIntoGroup(Instance key) {
    const std::uint16_t group = definitionOf(key).group;
    for (Instance other = 0; other < static_cast<Instance>(kSoftkeys); ++other) {
        if (other == key || stateOf(other).installed != kInstalled || definitionOf(other).group != group) continue;
        stateOf(key).groupLink = stateOf(other).groupLink;
        stateOf(other).groupLink = key;
        return;
    }
    stateOf(key).groupLink = key;
}

bool operationWithoutModule(const SoftkeyDefinition& d) {
    if (d.operations == nullptr) return false;
    for (std::int8_t i = 0; i < d.operationCount; ++i) {
        const SoftkeyOperation& operation = d.operations[i];
        if (operation.module == kNoSoftkeyModule && operation.methods[kStartMethod] == kNoSoftkeyMethod) return true;
    }
    return false;
}

Result checkDefinition(const SoftkeyDefinition& d) {
    if (any(d.flags, Flag::singleKey) && d.operations == nullptr && d.valueParameter == kNone) return Code::noOperations;
    if (d.operationCount <= 0) return Code::noOperations;
    if (any(d.flags, Flag::stepKey) && d.valueParameter == kNone) return Code::stepWithoutParameter;
    if (operationWithoutModule(d)) return Code::operationWithoutModule;
    if (any(d.flags, Flag::stepKey) && d.value == 0) return Code::stepWithoutValue;
    if (any(d.flags, Flag::countingGroup) && d.groupLimit == 0) return Code::groupLimit;
    if (any(d.flags, Flag::stopAtLast) && !any(d.flags, Flag::exclusiveGroup)) return Code::groupLimit;
    if (!any(d.flags, Flag::singleKey | Flag::exclusiveGroup | Flag::countingGroup)) return Code::noKind;
    if (any(d.flags, Flag::countingGroup) && !any(d.flags, Flag::groupModes)) return Code::noGroupMode;
    return kDone;
}

Result checkApplication(const SoftkeyDefinition& d) {
    if (!any(d.flags, Flag::applicationKey)) return kDone;
    if (d.operations == nullptr) return Code::applicationWithoutInstance;
    if (d.defaultInstance != kNone) return kDone;
    for (std::int8_t i = 0; i < d.operationCount; ++i) {
        if (d.operations[i].instance == kNone) return Code::applicationWithoutInstance;
    }
    return kDone;
}

Result installKey(Instance key) {
    if (stateOf(key).installed == kInstalled) return Code::alreadyInstalled;
    linkIntoGroup(key);
    const SoftkeyDefinition& d = definitionOf(key);
    if (const Result r = checkDefinition(d); r != kDone) return r;
    if (const Result r = checkApplication(d); r != kDone) return r;
    SoftkeyState& s = stateOf(key);
    s = {kInstalled, kNone, kNoOperation, 0, s.groupLink, 0, kNoInput, kNoOperation};
    return kDone;
}

Result installAll() {
    for (Instance key = 0; key < static_cast<Instance>(kSoftkeys); ++key) {
        const Result r = softkey_install(key, kNoArgument);
        if (isFailure(r) && r != Code::alreadyInstalled) return r;
    }
    softkey.current = kWholeModule;
    return kDone;
}

Result install(Instance instance, Argument argument) {
    if (softkey.ready != kReady) return Code::notInitialised;
    if (instance != kWholeModule && !isKey(instance)) return Code::instance;
    if (argument != kNoArgument) return Code::argumentGiven;
    softkey.current = instance;
    return instance == kWholeModule ? installAll() : installKey(instance);
}

Result init(Instance instance, Argument argument) {
    softkey.ready = 0;
    if (instance != kWholeModule) return Code::initInstance;
    if (argument != kNoArgument) return Code::argumentGiven;
    softkey.current = kWholeModule;
    for (SoftkeyState& s : softkey.states) {
        s.installed = 0;
        s.groupLink = kNone;
    }
    softkey.ready = kReady;
    return kDone;
}

constexpr auto softkeySlots = methodSlots<kSoftkeySlots>(softkey_error, {
    {0, softkey_init},
    {1, softkey_install},
    {14, softkey_control},
});

}  // namespace

const ModuleDescriptor softkeyDescriptor = describeModule(kModuleKind, kAllMethodsLocked, softkeySlots);

Result softkey_init(Instance instance, Argument argument) {
    return report(init(instance, argument), kInitName, instance, argument);
}

Result softkey_install(Instance instance, Argument argument) {
    return report(install(instance, argument), kInstallName, instance, argument);
}

// Stand-in until the keys' operations are built: a menu that names a key
// builds without its label.
Result softkey_control(Instance, Argument) { return kDone; }

Result softkey_error(Instance instance, Argument argument) {
    return report(Code::errorSlot, kErrorName, instance, argument);
}

bool softkey_isInstalled(Instance key) { return stateOf(key).installed == kInstalled; }
std::int16_t softkey_groupLink(Instance key) { return stateOf(key).groupLink; }

}  // namespace screens
