// How a field follows its parameters: the value it keeps, the display
// style its select parameter chooses, the numeric view along the optic
// chain, and the parameter actions that keep it up to date while online.

#include "kernel/machines/action_list.h"
#include "paramdb/screen_parameters/parameter.h"
#include "screens/fields/field_state.h"
#include "screens/fields/parameter_value.h"

namespace screens::detail {
namespace {

using namespace kernel;
namespace Code = FieldCode;

// Four parameter actions keep an online field current: each checks the field and the change
// record, ignores changes to other elements, and then redraws or takes a new style or view. They
// work on the shared FieldState, above all cachedValue, numericView and drawingLevel.
// actionInstall registers the actions, refreshes the cached value and only then chooses the style,
// because the style may be looked up by that value. Registering and removing both go through
// registrationsOf, so the two lists agree as long as the field's parameter stays the same in
// between.
constexpr OperationName kCalcSelectionName{kFieldSource, "Field - CalcSelection (internal)"};
constexpr OperationName kCalcNumviewName{kFieldSource, "Field - CalcNumview (internal)"};
constexpr OperationName kActionInstallName{kFieldSource, "Field - ActionInstall (internal)"};
constexpr OperationName kActionRemoveName{kFieldSource, "Field - ActionRemove (internal)"};
constexpr OperationName kPrimaryActionName{kFieldSource, "Field - PrimaryAction (internal)"};
constexpr OperationName kSecondaryActionName{kFieldSource, "Field - SecondaryAction (internal)"};
constexpr OperationName kOpticActionName{kFieldSource, "Field - OpticAction (internal)"};
constexpr OperationName kSelectActionName{kFieldSource, "Field - SelectAction (internal)"};

// The same order goes into the request that adds an action and into the one that deletes it.
constexpr std::uint8_t kActionOrder = 0x40;

// Kind 1 redraws inside the action. Kind 3 registers the same value actions but leaves the drawing
// to the display event, and kinds 0 and 2 register no value action. Flags 0x1A, for example, give
// kind 1.
std::uint8_t primaryActionKind(const FieldDefinition& d) { return (d.flags >> 4) & 0x03; }
// The primary value has to be kept when it serves as an element number, either in the secondary
// parameter or in the select parameter.
bool keepsCachedValue(const FieldDefinition& d) {
    return d.secondaryParameter != kNone || selectSource(d) == kCachedValue;
}

// The element that an element source names.
std::uint16_t elementFrom(std::uint8_t source, std::uint16_t own, const FieldState& s) {
    // A source of kNoSource would fall through to the cached value, so callers rule it out before
    // they come here.
    if (source == kOwnElement) return own;
    if (source == kElementIndex) return s.elementIndex;
    return static_cast<std::uint16_t>(s.cachedValue);
}

Result primaryAction(Instance instance, Argument argument);
Result secondaryAction(Instance instance, Argument argument);
Result opticAction(Instance instance, Argument argument);
Result selectAction(Instance instance, Argument argument);

// A null action marks an unused slot, which installing and removing skip.
struct Registration {
    std::int16_t parameter;
    Method action;
};

// The registrations a field makes, in their order.
std::array<Registration, 4> registrationsOf(const FieldHandle& h) {
    const FieldDefinition& d = *h.definition;
    std::array<Registration, 4> list{{{kNone, nullptr}, {kNone, nullptr}, {kNone, nullptr}, {kNone, nullptr}}};
    const std::uint8_t kind = primaryActionKind(d);
    const std::uint8_t value = valueKind(d);
    // Value kind 1 follows the primary parameter, 2 the secondary and 3 both. Kind 0 follows
    // neither.
    if (kind == 1 || kind == 3) {
        // The number comes from the state, not the definition, so a removal has to run while the
        // state still holds the parameter that was registered.
        if (value == 1 || value == 3) list[0] = {h.state->primaryParameter, primaryAction};
        if (value >= 2) list[1] = {d.secondaryParameter, secondaryAction};
    }
    if (selectKind(d) == 1) list[2] = {d.selectParameter, selectAction};
    if (opticKind(d) == 1) list[3] = {d.opticParameter, opticAction};
    return list;
}

// The checks of an action: the field, the change record, the parameter.
Result enterAction(Instance instance, Argument argument, FieldHandle& h, const ActionChange*& change) {
    if (const Result r = enterField(instance, argument, ArgumentRule::needed, h); r != kDone) return r;
    change = &recordAt<const ActionChange>(argument);
    return kDone;
}

// First 4 and count 3 take in elements 4, 5 and 6, but not 7.
bool inRange(const ActionChange& change, std::uint16_t element) {
    return change.first <= element && element < static_cast<std::uint16_t>(change.first + change.count);
}

// The caller supplies the code for a wrong parameter, so value actions and select or optic actions
// report different ones. An empty change is reported too, not passed over.
Result checkChange(const ActionChange& change, std::int16_t watched, Result otherParameter) {
    if (change.parameter != watched) return otherParameter;
    if (change.count == 0) return Code::nothingChanged;
    return kDone;
}

Result runPrimaryAction(Instance instance, Argument argument) {
    FieldHandle h{};
    const ActionChange* change = nullptr;
    if (const Result r = enterAction(instance, argument, h, change); r != kDone) return r;
    if (const Result r = checkChange(*change, h.state->primaryParameter, Code::otherParameter); r != kDone) return r;
    // A field that shows all elements reacts to a change in any of them. For the others, a change
    // outside their own element is no error.
    if (h.state->elementIndex != kAllElements && !inRange(*change, h.state->elementIndex)) return kDone;
    const FieldDefinition& d = *h.definition;
    // The value must be fresh before drawing, since the secondary element and the style are looked
    // up with it.
    if (keepsCachedValue(d)) {
        if (const Result r = readCachedValue(h); r != kDone) return r;
    }
    // Without this reset showSingle would take the field as already drawn and return. For kind 3
    // the reset is the action's last step, and the next display event then draws the layers again.
    h.state->drawingLevel = 0;
    if (primaryActionKind(d) != 1) return kDone;
    const bool styleFollows = selectSource(d) == kCachedValue;
    if (d.valueFlag == kValueField || d.textBase != kNumberOnly) {
        // When the style follows the value too, this drawing stays in the window, and applySelect
        // below is asked to draw and show with the style just chosen.
        if (const Result r = showSingle(h, styleFollows ? kDrawIntoWindow : kDrawAndShow); r != kDone) return r;
    }
    if (!styleFollows) return kDone;
    std::uint8_t style = 0;
    if (const Result r = calcSelection(h, style); isFailure(r)) return r;
    return applySelect(h, kDrawAndShow, style);
}

Result runSecondaryAction(Instance instance, Argument argument) {
    FieldHandle h{};
    const ActionChange* change = nullptr;
    if (const Result r = enterAction(instance, argument, h, change); r != kDone) return r;
    if (const Result r = checkChange(*change, h.definition->secondaryParameter, Code::otherParameter); r != kDone) {
        return r;
    }
    // The cached primary value is the element shown. With 12 cached, a change of first 10 and
    // count 5 redraws, while one starting at 13 does not.
    if (!inRange(*change, static_cast<std::uint16_t>(h.state->cachedValue))) return kDone;
    h.state->drawingLevel = 0;
    return primaryActionKind(*h.definition) == 1 ? showSingle(h, kDrawAndShow) : kDone;
}

Result runOpticAction(Instance instance, Argument argument) {
    FieldHandle h{};
    const ActionChange* change = nullptr;
    if (const Result r = enterAction(instance, argument, h, change); r != kDone) return r;
    const FieldDefinition& d = *h.definition;
    if (const Result r = checkChange(*change, d.opticParameter, Code::otherSelectParameter); r != kDone) return r;
    if (opticSource(d) == kNoSource) return Code::opticSource;
    if (!inRange(*change, elementFrom(opticSource(d), d.opticElement, *h.state))) return kDone;
    std::int16_t view = kNone;
    if (const Result r = calcNumview(h, view); isFailure(r)) return r;
    // A changed optic value can still lead to the same view, for instance when the chain ends
    // early, and then nothing needs redrawing.
    if (view == h.state->numericView) return kDone;
    h.state->numericView = view;
    h.state->drawingLevel = 0;
    return primaryActionKind(d) == 1 ? showSingle(h, kDrawAndShow) : kDone;
}

Result runSelectAction(Instance instance, Argument argument) {
    FieldHandle h{};
    const ActionChange* change = nullptr;
    if (const Result r = enterAction(instance, argument, h, change); r != kDone) return r;
    const FieldDefinition& d = *h.definition;
    if (const Result r = checkChange(*change, d.selectParameter, Code::otherSelectParameter); r != kDone) return r;
    if (selectSource(d) == kNoSource) return Code::selectSource;
    if (!inRange(*change, elementFrom(selectSource(d), d.selectElement, *h.state))) return kDone;
    std::uint8_t style = 0;
    if (const Result r = calcSelection(h, style); isFailure(r)) return r;
    // Fields of the other kinds take the new style as state only and are not drawn from here.
    return applySelect(h, primaryActionKind(d) == 1 ? kDrawAndShow : kStateOnly, style);
}

Result primaryAction(Instance instance, Argument argument) {
    return report(runPrimaryAction(instance, argument), kPrimaryActionName, instance, kNoArgument);
}
Result secondaryAction(Instance instance, Argument argument) {
    return report(runSecondaryAction(instance, argument), kSecondaryActionName, instance, kNoArgument);
}
Result opticAction(Instance instance, Argument argument) {
    return report(runOpticAction(instance, argument), kOpticActionName, instance, kNoArgument);
}
Result selectAction(Instance instance, Argument argument) {
    return report(runSelectAction(instance, argument), kSelectActionName, instance, kNoArgument);
}

// No action ran while the field was unregistered, so the cached value and the style may be out of
// date and are worked out again after registering.
Result installActions(const FieldHandle& h) {
    for (const Registration& r : registrationsOf(h)) {
        if (r.action == nullptr) continue;
        ActionRequest request{r.action, h.field, kActionOrder};
        const Result added = paramdb::parameter_addAction(r.parameter, argumentOf(&request));
        if (isFailure(added)) return added;
    }
    if (keepsCachedValue(*h.definition)) {
        if (const Result r = readCachedValue(h); r != kDone) return r;
    }
    std::uint8_t style = 0;
    if (const Result r = calcSelection(h, style); isFailure(r)) return r;
    // State only, because field_show draws the field itself once this has succeeded.
    if (const Result r = applySelect(h, kStateOnly, style); r != kDone) return r;
    // Set last, since drawValue uses a kept value without reading it again once this flag is set.
    h.state->actionsRegistered = true;
    return kDone;
}

Result removeActions(const FieldHandle& h) {
    for (const Registration& r : registrationsOf(h)) {
        if (r.action == nullptr) continue;
        // The request repeats the action, field and order that installActions used.
        ActionRequest request{r.action, h.field, kActionOrder};
        const Result deleted = paramdb::parameter_deleteAction(r.parameter, argumentOf(&request));
        if (isFailure(deleted)) return deleted;
    }
    h.state->actionsRegistered = false;
    return kDone;
}

}  // namespace

Result readCachedValue(const FieldHandle& h) {
    const FieldDefinition& d = *h.definition;
    // Fields that look nothing up by the value hold 0 and spare the parameter read.
    if (!keepsCachedValue(d)) {
        h.state->cachedValue = 0;
        return kDone;
    }
    const ParameterValue read = readScreenParameter(h.state->primaryParameter, h.state->elementIndex);
    if (isFailure(read.result)) return read.result;
    h.state->cachedValue = read.value;
    return kDone;
}

// The display style whose status and select value match the select
// parameter, tried from 5 down to 1; 0 when none does.
Result calcSelection(const FieldHandle& h, std::uint8_t& style) {
    const FieldDefinition& d = *h.definition;
    style = 0;
    if (selectKind(d) == 0 || selectSource(d) == kNoSource) return kHandedBack;
    const ParameterValue read = readScreenParameter(d.selectParameter, elementFrom(selectSource(d), d.selectElement, *h.state));
    if (isFailure(read.result)) return report(read.result, kCalcSelectionName, h.field, kNoArgument);
    // Counting down makes the highest matching style win: if 5 and 2 both match, 5 is taken.
    for (std::uint8_t candidate = 5; candidate >= 1; --candidate) {
        const FieldStyle& s = styleNumbered(d.styles[candidate]);
        // With mask 0xC0 and match 0x40, an attribute of 0x45 passes and 0xC5 does not. Mask 0
        // with match 0 lets every status through.
        if ((read.attribute & s.statusMask) == s.statusMatch && (anyValue(s) || read.value == s.selectValue)) {
            style = candidate;
            break;
        }
    }
    return kHandedBack;
}

// The style's numeric view, else the definition's, followed along the
// view chain as many links as the optic parameter says.
Result calcNumview(const FieldHandle& h, std::int16_t& view) {
    const FieldDefinition& d = *h.definition;
    view = currentStyle(h).numericView;
    if (view < 0) view = d.defaultNumericView;
    if (view < 0 || opticKind(d) == 0 || opticSource(d) == kNoSource) return kHandedBack;
    const ParameterValue read = readScreenParameter(d.opticParameter, elementFrom(opticSource(d), d.opticElement, *h.state));
    if (isFailure(read.result)) return report(read.result, kCalcNumviewName, h.field, kNoArgument);
    // An optic value of 2 moves two links on, and zero or less stays at the starting view. If the
    // chain ends first, its last view is kept.
    for (std::int16_t link = 0; link < read.value; ++link) {
        std::int16_t next = kNone;
        if (const Result r = nextView(view, next); r != kDone) return report(r, kCalcNumviewName, h.field, kNoArgument);
        if (next == kNone) break;
        view = next;
    }
    return kHandedBack;
}

// Calling this for a registered field does nothing, so no action is added twice.
Result actionInstall(const FieldHandle& h) {
    if (h.state->actionsRegistered) return kDone;
    return report(installActions(h), kActionInstallName, h.field, kNoArgument);
}

Result actionRemove(const FieldHandle& h) {
    if (!h.state->actionsRegistered) return kDone;
    return report(removeActions(h), kActionRemoveName, h.field, kNoArgument);
}

}  // namespace screens::detail
