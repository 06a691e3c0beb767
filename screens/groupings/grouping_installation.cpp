// The GROUPING module's frame: its method table, Init with the order
// records and the check of the job machine, Install with the set-up of
// each grouping's state, Remove, GetScreenInfo and the error slots.

#include <array>
#include <span>

#include "data/screens/objects/grouping_definitions.h"
#include "data/screens/objects/grouping_machine.h"
#include "screens/groupings/grouping_state.h"
#include "screens/groupings/grouping_validation.h"

namespace screens {
namespace grouping_internal {
namespace {

using namespace kernel;
namespace Code = GroupingCode;

constexpr OperationName kInitName{kGroupingSource, "GROUPING - Init"};
constexpr OperationName kInstallName{kGroupingSource, "GROUPING - Install"};
constexpr OperationName kRemoveName{kGroupingSource, "GROUPING - Remove"};
constexpr OperationName kScreenInfoName{kGroupingSource, "GROUPING - GetScreenInfo"};
constexpr OperationName kErrorName{kGroupingSource, "GROUPING - Error"};

// The highest number listed in groupingSlots is 33, so 34 and the gaps 3 to 5 and 15 to 18 have no
// method of their own; grouping_error is handed over for such slots.
constexpr std::size_t kGroupingSlots = 35;
constexpr std::int16_t kReady = -1;
// The state of a link record straight after installation: no link points at an element yet.
constexpr GroupingElementLinks kUnfilledLinks{{kNoElement, kNoElement, kNoElement, kNoElement, kNoElement,
                                               kNoElement},
                                              kNoElement};

GroupingModule grouping{};
const GroupingDefinitionTable* definitions = &romdata::kGroupingDefinitions;

// Turns the stored action entries into callable ones under the same index, so a state number picks
// the matching row in kActions and in nextStates. kTable keeps a pointer into this array, which is
// why it is a lasting object and not a local one.
const std::array<MachineAction, kGroupingMachineStates> kActions = [] {
    std::array<MachineAction, kGroupingMachineStates> actions{};
    for (std::size_t state = 0; state < actions.size(); ++state) {
        actions[state] = actionOf(romdata::kGroupingMachine.actions[state]);
    }
    return actions;
}();

// All groupings run on this one table; what differs between them is the machine record in their
// own state. The other files reach it through machineTable().
const StateTable kTable{0,
                        kGroupingEntryInputs,
                        kGroupingEntryStates,
                        kGroupingStepInputs,
                        kGroupingStepStates,
                        kActions.data(),
                        romdata::kGroupingMachine.nextStates.data()};

// Instance -1 stands for the current grouping; any other becomes current.
Instance resolve(Instance instance) {
    if (instance == kCurrentInstance) return grouping.current;
    // Whatever comes in is stored before the caller checks it, kWholeModule included. A call with
    // -1 straight after an install of the whole module therefore means the whole module again.
    grouping.current = instance;
    return instance;
}

// Chains all order records into the free list and empties the pending slots. With two records,
// record 0 points to 1, record 1 ends the list with kNoOrder, and freeHead is 0.
void resetOrders() {
    for (std::size_t i = 0; i < kOrderRecords; ++i) {
        GroupingOrder& order = grouping.orders[i];
        order = {};
        order.method = kFreeMethod;
        order.instance = kNone;
        order.next = i + 1 < kOrderRecords ? static_cast<std::uint8_t>(i + 1) : kNoOrder;
    }
    grouping.freeHead = 0;
    grouping.pending.fill(kNoOrder);
}

// Gives each grouping its run of the link pool; answers false when the
// definitions' element counts do not fill the pool exactly.
bool assignLinkRecords() {
    // The runs lie one after the other in the pool. Element counts of 3, 5 and 2, for example,
    // give the runs 0 to 2, 3 to 7 and 8 to 9, and next ends at 10, which must equal
    // kGroupingElements.
    std::size_t next = 0;
    for (std::size_t g = 0; g < kGroupings; ++g) {
        const std::size_t count = (*definitions)[g].elementCount;
        // Taking the installed mark away here means that each grouping has to be installed again
        // after an init.
        grouping.states[g].installed = 0;
        // Tested before the run is cut, because a subspan that reaches past the end of the pool is
        // undefined behaviour.
        if (next + count > kGroupingElements) return false;
        grouping.states[g].elements = std::span(grouping.linkPool).subspan(next, count);
        next += count;
    }
    return next == kGroupingElements;
}

Result installOne(Instance g) {
    GroupingState& s = stateOf(g);
    // The run of links was assigned by init and would be lost with the reset of the whole state
    // below, so it is kept aside and put back afterwards.
    const std::span<GroupingElementLinks> links = s.elements;
    s = {};
    s.installed = kInstalled;
    s.ownerMenu = kNone;
    s.window = kNone;
    s.graphicContext = kNone;
    s.session = {kNoAnswerAddress, kDefaultAnswer};
    s.method = {kNoAnswerAddress, kDefaultAnswer};
    s.handedKey = kEmptyKey;
    s.selected = kNoElement;
    s.found = kNoElement;
    s.pendingSelected = kNoElement;
    // A value outside 0 to 3 makes takeJobState leave the job state as it is, until a real switch
    // position is known.
    s.visibilitySwitch = 255;
    s.parameterSelected = kNoElement;
    s.keyPageReturn = {kNone, kNone, -1, -1};
    s.cursor = kNoCursor;
    s.pendingCursor = kNoCursor;
    s.presentation = kNoPresentation;
    s.pendingPresentation = kNoPresentation;
    s.parentContext = kNone;
    s.pendingParentContext = kNone;
    s.mode = 0xFF;
    // kNoElement as a count means that the count is not known yet: selectedElement then answers
    // nullptr and calcDestState treats the grouping as one without elements.
    s.elementCount = kNoElement;
    s.elements = links;
    s.orderHead = kNoOrder;
    for (GroupingElementLinks& record : links) record = kUnfilledLinks;
    return isFailure(machine_reset(kTable, s.machine)) ? Result{Code::machineReset} : kDone;
}

// With single set, a grouping that is already installed is a refusal; in the run over the whole
// module it is passed over, so its state is not reset.
Result installOneChecked(Instance g, bool single) {
    if (stateOf(g).installed == kInstalled) return single ? Result{Code::alreadyInstalled} : kDone;
    // The definition is checked before the state is touched, so a refused grouping stays
    // uninstalled.
    if (const Result r = detail::validateGroupingDefinition(definitionOf(g)); r != kDone) return r;
    return installOne(g);
}

Result install(Instance instance, Argument argument) {
    if (!isModuleReady()) return Code::notInitialised;
    instance = resolve(instance);
    if (instance != kWholeModule && !isGrouping(instance)) return Code::instance;
    if (argument != kNoArgument) return Code::argumentGiven;
    if (instance != kWholeModule) return installOneChecked(instance, true);
    // Stops at the first grouping that fails and leaves the ones before it installed. A repeated
    // call passes over those and goes on with the rest.
    for (Instance g = 0; g < static_cast<Instance>(kGroupings); ++g) {
        if (const Result r = installOneChecked(g, false); r != kDone) return r;
    }
    return kDone;
}

// A grouping can be taken out only while its machine stands in the start state; otherwise the
// answer is Code::constructed and it stays installed. The remembered state is read because the
// call delivers both, but it plays no part in the decision.
Result removeOne(Instance g) {
    std::uint16_t current = 0;
    std::uint16_t remembered = 0;
    if (isFailure(machine_getState(stateOf(g).machine, current, remembered))) return Code::machineRead;
    if (current != kTable.startState) return Code::constructed;
    stateOf(g).installed = 0;
    return kDone;
}

Result remove(Instance instance, Argument argument) {
    if (!isModuleReady()) return Code::notInitialised;
    instance = resolve(instance);
    if (instance != kWholeModule && !isGrouping(instance)) return Code::instance;
    if (argument != kNoArgument) return Code::argumentGiven;
    if (instance != kWholeModule) {
        // Unlike the run over the whole module, which skips groupings that are not installed, a
        // call for one grouping refuses such a case.
        return stateOf(instance).installed == kInstalled ? removeOne(instance) : Result{Code::notInstalled};
    }
    for (Instance g = 0; g < static_cast<Instance>(kGroupings); ++g) {
        if (stateOf(g).installed != kInstalled) continue;
        // The first grouping that cannot be removed ends the run; those before it are already
        // removed.
        if (const Result r = removeOne(g); r != kDone) return r;
    }
    return kDone;
}

// Accepts the whole module only, and install, remove and the order entries refuse until it has
// succeeded once.
Result init(Instance instance, Argument argument) {
    instance = resolve(instance);
    if (instance != kWholeModule) return Code::instance;
    if (argument != kNoArgument) return Code::argumentGiven;
    // Ready is withdrawn first and given back last, so a failure of the machine table or of the
    // element counts leaves the module refusing calls.
    grouping.ready = 0;
    resetOrders();
    if (isFailure(machine_init(kTable))) return Code::machineTable;
    if (!assignLinkRecords()) return Code::elementCounts;
    grouping.ready = kReady;
    return kDone;
}

// The state code of the grouping's own screen information; state 1
// (constructed, not presented) counts as not on the screen.
std::uint8_t screenStateOf(const GroupingState& s) {
    // Online adds one to the even code of each pair: a visible or hidden grouping gives 2 or 3, a
    // session 4 or 5, an application 6 or 7. Hidden and shown states share their codes.
    const bool online = any(s.controlFlags, Control::online);
    switch (s.state) {
        case GState::visible:
        case GState::hidden:
            return online ? 3 : 2;
        case GState::session:
        case GState::hiddenSession:
            return online ? 5 : 4;
        case GState::application:
        case GState::hiddenApplication:
            return online ? 7 : 6;
        default:
            return 0;
    }
}

Result getScreenInfo(Instance instance, Argument argument) {
    if (!isModuleReady()) return Code::notInitialised;
    instance = resolve(instance);
    if (!isGrouping(instance)) return Code::instance;
    // The argument is the address of the caller's ScreenInfo, which is filled in place.
    if (argument == kNoArgument) return Code::argumentMissing;
    const GroupingState& s = stateOf(instance);
    ScreenInfo& info = recordAt<ScreenInfo>(argument);
    // Without a presentation there is no byte to take a display style from, so the style is 0.
    info.style = s.presentation == kNoPresentation ? 0 : displayStyleOf(s.presentation);
    info.screenState = screenStateOf(s);
    info.x = s.rectangle.x;
    info.y = s.rectangle.y;
    info.width = s.rectangle.width;
    info.height = s.rectangle.height;
    info.parameter = kNone;
    // The cursor position is handed out in the element field; the selected element does not appear
    // in this record.
    info.element = static_cast<std::int16_t>(s.cursor);
    info.unit = kNone;
    info.context = s.parentContext;
    info.window = s.window;
    return kHandedBack;
}

// Answers kDone for any instance and argument, without asking whether the module is ready.
Result nothing(Instance, Argument) { return kDone; }

// Callers reach a method by its slot number, so a number must not be given to another method. Slot
// 32 has to stay the ExecuteRequest that postExecute calls by number.
constexpr auto groupingSlots = methodSlots<kGroupingSlots>(grouping_error, {
    {0, grouping_init},
    {1, grouping_install},
    {2, grouping_remove},
    {6, grouping_control},
    {7, grouping_change},
    {8, grouping_select},
    {9, grouping_show},
    {10, grouping_hide},
    {11, grouping_construct},
    {12, grouping_destruct},
    {13, grouping_online},
    {14, grouping_offline},
    {19, grouping_getScreenInfo},
    {20, grouping_startSession},
    {21, nothing},
    {22, grouping_stopSession},
    {23, grouping_breakSession},
    {24, grouping_suspendSession},
    {25, grouping_resumeSession},
    {26, grouping_startApp},
    {27, grouping_stopApp},
    {28, grouping_breakApp},
    {29, grouping_input},
    {30, grouping_modifyInput},
    {31, grouping_actionChangeByParam},
    {32, grouping_executeRequest},
    {33, grouping_answer},
});

}  // namespace

GroupingModule& module() { return grouping; }
// There is no range check, so g must have passed isGrouping or come from a loop over kGroupings.
const GroupingDefinition& definitionOf(Instance g) { return (*definitions)[static_cast<std::size_t>(g)]; }
const StateTable& machineTable() { return kTable; }

const GroupingElement* selectedElement(const Ctx& c) {
    // The second test is needed because a selected number can lie below kNoElement when that
    // stands as the count. Callers have to be ready for nullptr, which means that nothing valid is
    // selected.
    if (c.s.selected >= c.s.elementCount || c.s.elementCount == kNoElement) return nullptr;
    return &storedElement(c, c.s.selected);
}

}  // namespace grouping_internal

using namespace grouping_internal;

const kernel::ModuleDescriptor groupingDescriptor =
    kernel::describeModule(kernel::kModuleKind, kernel::kAllMethodsLocked, groupingSlots);

// The public entries add just the name under which a result is reported; the work is done by the
// function of the same name in the unnamed namespace.
Result grouping_init(Instance instance, Argument argument) {
    return kernel::report(init(instance, argument), kInitName, instance, argument);
}

Result grouping_install(Instance instance, Argument argument) {
    return kernel::report(install(instance, argument), kInstallName, instance, argument);
}

Result grouping_remove(Instance instance, Argument argument) {
    return kernel::report(remove(instance, argument), kRemoveName, instance, argument);
}

Result grouping_getScreenInfo(Instance instance, Argument argument) {
    return kernel::report(getScreenInfo(instance, argument), kScreenInfoName, instance, argument);
}

Result grouping_error(Instance instance, Argument argument) {
    return kernel::report(GroupingCode::errorSlot, kErrorName, instance, argument);
}

// Only the address is kept, so the table must outlive its use. It has to be set before
// grouping_init, which cuts the link pool by this table's element counts.
void grouping_useDefinitions(const GroupingDefinitionTable& table) { definitions = &table; }

// The range test comes first and keeps stateOf from being called with a number that is no
// grouping.
bool grouping_isInstalled(Instance g) { return isGrouping(g) && stateOf(g).installed == kInstalled; }

GroupingReadOut grouping_readOut(Instance g) {
    const GroupingState& s = stateOf(g);
    return {s.state,          s.selected,     s.machine.current, s.controlFlags,
            s.presentation,   s.cursor,       s.elementCount,    s.graphicContext};
}

// An entry or link out of range gives kNoElement. Before init the run is empty, so that is the
// answer for any entry.
std::uint16_t grouping_linkAt(Instance g, std::uint16_t entry, std::size_t link) {
    const GroupingState& s = stateOf(g);
    return entry < s.elements.size() && link < kElementLinks ? s.elements[entry].links[link] : kNoElement;
}

// Counts the records in use over all groupings together, those whose ExecuteRequest is already
// posted included.
std::size_t grouping_waitingOrders() {
    std::size_t waiting = 0;
    for (const GroupingOrder& order : module().orders) waiting += order.method != kFreeMethod ? 1 : 0;
    return waiting;
}

}  // namespace screens
