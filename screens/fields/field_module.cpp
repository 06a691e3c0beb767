// The Field module's frame: its method table, Init, Install with the set-up
// of each field's state, the instance rules and the error slot.

#include <array>

#include "data/screens/field_definitions.h"
#include "kernel/startup/system_module.h"
#include "screens/fields/field.h"
#include "screens/fields/field_state.h"
#include "screens/fields/field_validation.h"
#include "screens/fields/parameter_value.h"

namespace screens {
namespace detail {

FieldModule& fieldModule() {
    static FieldModule module{0, kNoCurrentField, 0, kEndOfList, &romdata::kFieldDefinitions, {}};
    return module;
}

}  // namespace detail

namespace {

using namespace kernel;
using namespace detail;
namespace Code = FieldCode;

constexpr OperationName kInitName{kFieldSource, "Field - Init"};
constexpr OperationName kInstallName{kFieldSource, "Field - Install"};
constexpr OperationName kInstallOneName{kFieldSource, "Field - InstallOne (internal)"};
constexpr OperationName kCheckInstanceName{kFieldSource, "Field - CheckAndGetInstance (internal)"};
constexpr OperationName kCalcSelectionName{kFieldSource, "Field - CalcSelection (internal)"};
constexpr OperationName kErrorName{kFieldSource, "Field - Error (internal)"};

constexpr std::size_t kFieldSlots = 34;
constexpr std::uint8_t kNoMethod = 0xFF;

struct FieldHandle {
    Instance field;
    const FieldDefinition* definition;
    FieldState* state;
};

bool isField(Instance instance) { return instance >= 0 && instance < static_cast<Instance>(kFields); }
std::size_t indexOf(Instance field) { return static_cast<std::size_t>(field); }
bool isReady() { return fieldModule().ready == kModuleReady; }

FieldHandle handleOf(Instance field) {
    FieldModule& m = fieldModule();
    return {field, &(*m.definitions)[indexOf(field)], &m.states[indexOf(field)]};
}

// Resolves an instance (-1: the current field) to its field and makes it
// the current field.
Result checkAndGetInstance(Instance instance, FieldHandle& handle) {
    FieldModule& m = fieldModule();
    if (instance == kCurrentInstance || instance == m.currentField) {
        if (!isField(m.currentField)) return report(Code::noCurrentDefinition, kCheckInstanceName, instance, kNoArgument);
        handle = handleOf(m.currentField);
        return kHandedBack;
    }
    if (!isField(instance)) return report(Code::outOfTable, kCheckInstanceName, instance, kNoArgument);
    m.currentField = instance;
    handle = handleOf(instance);
    return kHandedBack;
}

// The instance rules of the methods that take one field or all (-2).
Result checkInstance(Instance instance) {
    const Instance current = fieldModule().currentField;
    if (instance == kCurrentInstance && current != kNoCurrentField && !isField(current)) return Code::noCurrentField;
    if (instance != kCurrentInstance && instance != kWholeModule && !isField(instance)) return Code::instanceRange;
    return kDone;
}

FieldState initialState() {
    return {0, kNone, kNone, 0, 0, kNone, kNone, kViewUnit, {0, 0, 1, 1}, 0, kNone, 0, 0, 0, kEndOfList};
}

// The fields with a blinking part in any of their styles, in ascending
// order, linked through their states.
void buildBlinkList() {
    FieldModule& m = fieldModule();
    std::int16_t* link = &m.blinkListHead;
    for (std::size_t n = 0; n < kFields; ++n) {
        for (const std::uint16_t style : (*m.definitions)[n].styles) {
            if (style < kFieldStyles && blinks(romdata::kFieldStyleTable[style])) {
                *link = static_cast<std::int16_t>(n);
                link = &m.states[n].blinkLink;
                break;
            }
        }
    }
}

// The display style whose select value matches the select parameter, or 0.
Result calcSelection(const FieldHandle& h, std::uint8_t& style) {
    const FieldDefinition& d = *h.definition;
    style = 0;
    if (selectKind(d) == 0 || selectSource(d) == kNoSource) return kHandedBack;
    const std::uint16_t element = selectSource(d) == kOwnElement     ? d.selectElement
                                  : selectSource(d) == kElementIndex ? h.state->elementIndex
                                                                     : static_cast<std::uint16_t>(h.state->cachedValue);
    const ParameterValue read = readScreenParameter(d.selectParameter, element);
    if (isFailure(read.result)) return report(read.result, kCalcSelectionName, h.field, kNoArgument);
    for (std::uint8_t candidate = 5; candidate >= 1; --candidate) {
        const FieldStyle& s = romdata::kFieldStyleTable[d.styles[candidate]];
        if ((read.attribute & s.statusMask) == s.statusMatch && (anyValue(s) || read.value == s.selectValue)) {
            style = candidate;
            break;
        }
    }
    return kHandedBack;
}

std::int16_t calcNumview(const FieldHandle& h) {
    const std::int16_t own = romdata::kFieldStyleTable[h.definition->styles[h.state->currentStyle]].numericView;
    return own >= 0 ? own : h.definition->defaultNumericView;
}

// The value a field keeps when its shown element or its style depends on it.
Result readCachedValue(const FieldHandle& h) {
    const FieldDefinition& d = *h.definition;
    h.state->cachedValue = 0;
    if (d.secondaryParameter == kNone && selectSource(d) != kCachedValue) return kDone;
    const ParameterValue read = readScreenParameter(d.primaryParameter, d.elementIndex);
    if (isFailure(read.result)) return read.result;
    h.state->cachedValue = read.value;
    return kDone;
}

Result setUpState(const FieldHandle& h) {
    const FieldDefinition& d = *h.definition;
    FieldState& s = *h.state;
    const std::int16_t blinkLink = s.blinkLink;
    s = initialState();
    s.blinkLink = blinkLink;
    s.primaryParameter = d.primaryParameter;
    s.elementIndex = d.elementIndex;
    s.rectangle = {d.x, d.y, d.width, d.height};
    s.window = d.window;
    if (const Result r = readCachedValue(h); r != kDone) return r;
    std::uint8_t style = 0;
    if (const Result r = calcSelection(h, style); isFailure(r)) return r;
    s.currentStyle = style;
    s.presentation = style;
    s.numericView = calcNumview(h);
    s.installed = kFieldInstalled;
    return kDone;
}

Result installOne(const FieldHandle& h) {
    if (h.state->installed == kFieldInstalled) return report(Code::alreadyInstalled, kInstallOneName, h.field, kNoArgument);
    if (const Result r = validateFieldDefinition(*h.definition); r != kDone) {
        return report(r, kInstallOneName, h.field, kNoArgument);
    }
    if (const Result r = setUpState(h); r != kDone) {
        h.state->installed = 0;
        return report(r, kInstallOneName, h.field, kNoArgument);
    }
    return kDone;
}

Result installAll() {
    FieldModule& m = fieldModule();
    m.currentField = kNoCurrentField;
    for (std::size_t n = 0; n < kFields; ++n) {
        if (m.states[n].installed == kFieldInstalled) continue;
        if (const Result r = installOne(handleOf(static_cast<Instance>(n))); r != kDone) return r;
    }
    return kDone;
}

Result install(Instance instance, Argument argument) {
    if (!isReady()) return Code::notInitialised;
    if (const Result r = checkInstance(instance); r != kDone) return r;
    if (argument != kNoArgument) return Code::argumentGiven;
    if (instance == kWholeModule) return installAll();
    FieldHandle handle{};
    if (const Result r = checkAndGetInstance(instance, handle); isFailure(r)) return r;
    if (handle.state->installed == kFieldInstalled) return Code::alreadyInstalled;
    return installOne(handle);
}

// An undefined slot still names a field: it becomes the current field. An
// instance that names nothing is also a system error.
void noteUndefinedCall(Instance instance) {
    FieldModule& m = fieldModule();
    if (instance == kCurrentInstance) return;
    if (instance == kWholeModule || isField(instance)) {
        m.currentField = instance;
        return;
    }
    m.currentField = kNoCurrentField;
    struct UndefinedCall {
        std::uint8_t module;
        std::uint8_t method;
        Instance instance;
        std::uint16_t code;
    } call{kFieldModule, kNoMethod, instance, Code::undefinedWithBadInstance};
    system_error(kWholeModule, argumentOf(&call));
}

constexpr auto fieldSlots = methodSlots<kFieldSlots>(field_error, {
    {0, field_init},
    {1, field_install},
    {30, field_registerAgency},
    {kFieldToggle, field_toggle},
});

}  // namespace

const ModuleDescriptor fieldDescriptor = describeModule(kModuleKind, kAllMethodsLocked, fieldSlots);

void field_useDefinitions(const FieldDefinitionTable& definitions) { fieldModule().definitions = &definitions; }

Result field_init(Instance instance, Argument argument) {
    if (instance != kWholeModule) return report(Code::initInstance, kInitName, instance, argument);
    if (argument != kNoArgument) return report(Code::argumentGiven, kInitName, instance, argument);
    FieldModule& m = fieldModule();
    m.ready = 0;
    m.currentField = kNoCurrentField;
    m.blinkPhase = 0;
    m.blinkListHead = kEndOfList;
    m.states.fill(initialState());
    buildBlinkList();
    m.ready = kModuleReady;
    return kDone;
}

Result field_install(Instance instance, Argument argument) {
    return report(install(instance, argument), kInstallName, instance, argument);
}

Result field_error(Instance instance, Argument argument) {
    noteUndefinedCall(instance);
    return report(Code::undefinedMethod, kErrorName, instance, argument);
}

std::uint8_t field_blinkPhase() { return fieldModule().blinkPhase; }
bool field_isInstalled(Instance field) { return fieldModule().states[indexOf(field)].installed == kFieldInstalled; }
std::uint8_t field_currentStyle(Instance field) { return fieldModule().states[indexOf(field)].currentStyle; }
std::int16_t field_numericView(Instance field) { return fieldModule().states[indexOf(field)].numericView; }
std::int16_t field_cachedValue(Instance field) { return fieldModule().states[indexOf(field)].cachedValue; }

}  // namespace screens
