// The GROUPING module's frame: its method table, Init, Install with the
// set-up of each grouping's state, and the error slots.

#include <array>
#include <span>

#include "data/screens/objects/grouping_definitions.h"
#include "screens/fields/grouping.h"
#include "screens/fields/grouping_validation.h"

namespace screens {
namespace {

using namespace kernel;
namespace Code = GroupingCode;

constexpr const char* kSource = "GROUPING";
constexpr OperationName kInitName{kSource, "GROUPING - Init"};
constexpr OperationName kInstallName{kSource, "GROUPING - Install"};
constexpr OperationName kErrorName{kSource, "GROUPING - Error"};

constexpr std::size_t kGroupingSlots = 35;
constexpr std::int16_t kReady = -1;
constexpr std::int16_t kInstalled = -1;
constexpr std::uint16_t kNoElement = 0xFFFF;
constexpr std::uint8_t kNoPresentation = 0xFF;

// One element's links as run-time element numbers, and the index of its
// stored element; filled when the grouping is constructed.
struct GroupingElementLinks {
    std::array<std::uint16_t, kElementLinks> links;
    std::uint16_t element;
};
// Every link is written out because entries left off would become 0, which is not the mark for no
// element.
inline constexpr GroupingElementLinks kUnfilledLinks{{kNoElement, kNoElement, kNoElement, kNoElement, kNoElement,
                                                      kNoElement},
                                                     kNoElement};

// Install fills this by position, so a field added or moved here must be matched in the list in
// installOne.
struct GroupingState {
    std::int16_t installed;  // kInstalled or 0
    std::int16_t ownerMenu;
    std::int16_t window;
    std::int16_t graphicContext;
    std::int16_t state;  // 0 not constructed
    std::uint16_t selectedElement;
    std::uint16_t cursor;
    GroupingRectangle rectangle;
    std::uint8_t presentation;
    std::int16_t parentContext;
    std::uint16_t controlFlags;
    // Holds kNoElement after Install, so it is not a usable count at that point.
    std::uint16_t runtimeElementCount;
    // A view into the module's linkPool, not storage of its own; Init sets it and Install keeps
    // it.
    std::span<GroupingElementLinks> elementLinks;
};

struct GroupingModule {
    std::int16_t ready;  // kReady after Init
    Instance current;
    std::array<GroupingElementLinks, kGroupingElements> linkPool;
    std::array<GroupingState, kGroupings> states;
};

GroupingModule grouping{};

bool isGrouping(Instance instance) { return instance >= 0 && instance < static_cast<Instance>(kGroupings); }
std::size_t indexOf(Instance g) { return static_cast<std::size_t>(g); }

// Instance -1 stands for the current grouping; any other becomes current.
Instance resolve(Instance instance) {
    if (instance == kCurrentInstance) return grouping.current;
    grouping.current = instance;
    return instance;
}

// Gives each grouping its run of the link pool; answers false when the
// definitions' element counts do not fill the pool exactly.
bool assignLinkRecords() {
    std::size_t next = 0;
    for (std::size_t g = 0; g < kGroupings; ++g) {
        const std::size_t count = romdata::kGroupingDefinitions[g].elementCount;
        // Tested before subspan, which must not reach past the pool. With a pool of 10 and counts
        // 4, 3 and 3, the runs start at 0, 4 and 7 and next ends at 10.
        if (next + count > kGroupingElements) return false;
        // Init thereby undoes every earlier Install, and each grouping has to be installed again.
        grouping.states[g].installed = 0;
        grouping.states[g].elementLinks = std::span(grouping.linkPool).subspan(next, count);
        next += count;
    }
    return next == kGroupingElements;
}

void installOne(std::size_t g) {
    GroupingState& s = grouping.states[g];
    // Saved first because the assignment below replaces the whole state; without the copy the
    // grouping would lose the run Init gave it.
    const std::span<GroupingElementLinks> links = s.elementLinks;
    s = {kInstalled, kNone, kNone, kNone, 0, kNoElement, kNoCursor, {0, 0, 0, 0}, kNoPresentation, kNone, 0,
         kNoElement, links};
    for (GroupingElementLinks& record : links) record = kUnfilledLinks;
}

Result installOneChecked(Instance g, bool single) {
    GroupingState& s = grouping.states[indexOf(g)];
    // Installing one grouping twice is an error, but a whole-module Install passes over those
    // already done.
    if (s.installed == kInstalled) return single ? Result{Code::alreadyInstalled} : kDone;
    const GroupingDefinition& definition = romdata::kGroupingDefinitions[indexOf(g)];
    // Validation comes before any change, so a refused definition leaves the grouping's state as
    // it was.
    if (const Result r = detail::validateGroupingDefinition(definition); r != kDone) return r;
    installOne(indexOf(g));
    return kDone;
}

Result install(Instance instance, Argument argument) {
    if (grouping.ready != kReady) return Code::notInitialised;
    // Resolved before the range check, so that -1 is tested as the grouping it stands for.
    instance = resolve(instance);
    if (instance != kWholeModule && !isGrouping(instance)) return Code::instance;
    if (argument != kNoArgument) return Code::argumentGiven;
    if (instance != kWholeModule) return installOneChecked(instance, true);
    // Stops at the first failure and leaves the groupings before it installed. A repeated call
    // skips those and comes back to the one that failed.
    for (Instance g = 0; g < static_cast<Instance>(kGroupings); ++g) {
        if (const Result r = installOneChecked(g, false); r != kDone) return r;
    }
    return kDone;
}

Result init(Instance instance, Argument argument) {
    instance = resolve(instance);
    if (instance != kWholeModule) return Code::instance;
    if (argument != kNoArgument) return Code::argumentGiven;
    // Cleared before the runs are dealt out, so after a failed Init, Install answers
    // notInitialised instead of working with incomplete runs.
    grouping.ready = 0;
    if (!assignLinkRecords()) return Code::elementCounts;
    grouping.ready = kReady;
    return kDone;
}

// The number in each pair is the method's slot; slots not listed go to grouping_error.
constexpr auto groupingSlots = methodSlots<kGroupingSlots>(grouping_error, {
    {0, grouping_init},
    {1, grouping_install},
    {6, grouping_control},
});

}  // namespace

const ModuleDescriptor groupingDescriptor = describeModule(kModuleKind, kAllMethodsLocked, groupingSlots);

// Stand-in until the groupings' jobs are built: a menu that names a
// grouping builds without it.
Result grouping_control(Instance, Argument) { return kDone; }

Result grouping_init(Instance instance, Argument argument) {
    // init resolves its own copy of the instance, so report receives the number the caller passed,
    // -1 included.
    return report(init(instance, argument), kInitName, instance, argument);
}

Result grouping_install(Instance instance, Argument argument) {
    return report(install(instance, argument), kInstallName, instance, argument);
}

Result grouping_error(Instance instance, Argument argument) {
    return report(Code::errorSlot, kErrorName, instance, argument);
}

// Needs a number from 0 to kGroupings - 1; -1 is not resolved to the current grouping here.
bool grouping_isInstalled(Instance g) { return grouping.states[indexOf(g)].installed == kInstalled; }

}  // namespace screens
