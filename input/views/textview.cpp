// Textview: the module's state, its predefined views and tab sets, and the
// tab steps of relative moves.

#include "input/views/textview.h"

#include <algorithm>

#include "data/screens/views/text_views.h"
#include "input/views/textview_state.h"

namespace input {
namespace views {
namespace {

using namespace kernel;
namespace Code = TextviewCode;

// Keeps one shared record of which predefined views are installed and which one is current, and
// copies views and tab sets out of constant tables for callers. The slot functions near the end
// hand their call to a helper and pass the result to report. Initialisation has to succeed first,
// and a view has to be installed before resolveTextView accepts it. That function turns an
// instance into a table index for both GetView and the parser, and loadTextView does the copying.
// The tab stepping at the end uses none of this state.
constexpr OperationName kInitName{kTextviewSource, "Textview - Init"};
constexpr OperationName kInstallName{kTextviewSource, "Textview - Install"};
constexpr OperationName kRemoveName{kTextviewSource, "Textview - Remove"};
constexpr OperationName kGetViewName{kTextviewSource, "Textview - GetView"};
constexpr OperationName kErrorName{kTextviewSource, "Textview - Error"};

constexpr std::int16_t kInitialised = -1;
constexpr std::int16_t kInstalled = -1;

struct TextviewState {
    std::int16_t initialised;
    std::int16_t currentView;  // kWholeModule: none
    std::array<std::int16_t, kTextViews> installed;
};

// Starts zeroed, so installing, removing and fetching views answer notInitialised until
// textview_init has succeeded.
TextviewState textview{};

bool isInitialised() { return textview.initialised == kInitialised; }
bool isView(Instance view) { return view >= 0 && view < static_cast<Instance>(kTextViews); }
std::int16_t& installedMark(Instance view) { return textview.installed[static_cast<std::size_t>(view)]; }

Result init(Instance instance, Argument argument) {
    // Cleared before the arguments are tested, so a rejected call leaves even a module that was
    // ready uninitialised.
    textview.initialised = 0;
    if (instance != kWholeModule) return Code::instanceNotWhole;
    if (argument != kNoArgument) return Code::argumentNotNone;
    textview.currentView = kWholeModule;
    textview.installed.fill(0);
    textview.initialised = kInitialised;
    return kDone;
}

// Marks one view, or every view not yet so marked, installed or removed.
Result setInstalled(Instance instance, Argument argument, std::int16_t mark, Result alreadySo) {
    if (!isInitialised()) return Code::notInitialised;
    if (argument != kNoArgument) return Code::argumentNotNone;
    if (instance == kWholeModule) {
        textview.installed.fill(mark);
        return kDone;
    }
    // Stored before the range test, so a rejected number such as 24 stays current, and a following
    // call with kCurrentInstance answers viewRange as well.
    if (instance != kCurrentInstance) textview.currentView = instance;
    const Instance view = textview.currentView;
    if (!isView(view)) return Code::viewRange;
    if (installedMark(view) == mark) return alreadySo;
    installedMark(view) = mark;
    return kDone;
}

Result getView(Instance instance, Argument argument) {
    if (!isInitialised()) return Code::notInitialised;
    // Rejected here because resolveTextView would store this instance as the current view.
    if (instance == kSpecialInstance) return Code::getViewSpecial;
    std::size_t view = 0;
    if (const Result resolved = resolveTextView(instance, view); resolved != kDone) return resolved;
    if (argument == kNoArgument) return Code::noArgument;
    const TextViewGetRequest& request = recordAt<const TextViewGetRequest>(argument);
    loadTextView(view, *request.view, request.copyTabSets != 0 ? request.tabs : nullptr);
    return kHandedBack;
}

constexpr auto textviewSlots = methodSlots<8>(textview_error, {
    {0, textview_init},
    {1, textview_install},
    {2, textview_remove},
    {6, textview_getView},
    {7, textview_parseView},
});

}  // namespace

bool isTextviewInitialised() { return isInitialised(); }

// Takes an index already known to be below kTextViews; readViewNumber tests the range before
// asking.
bool isTextViewInstalled(std::size_t view) { return textview.installed[view] == kInstalled; }

// Writes view only on success. A named instance becomes the current view even when it is then
// refused, and later kCurrentInstance calls pick it up.
Result resolveTextView(Instance instance, std::size_t& view) {
    if (!isInitialised()) return Code::notInitialised;
    if (instance == kWholeModule) return Code::wholeModule;
    if (instance != kCurrentInstance) textview.currentView = instance;
    const Instance chosen = textview.currentView;
    if (!isView(chosen)) return Code::viewRange;
    if (installedMark(chosen) != kInstalled) return Code::viewNotInstalled;
    view = static_cast<std::size_t>(chosen);
    return kDone;
}

void loadTabSet(std::size_t set, TabPart& part) {
    const TabSet& predefined = romdata::kTabSets[set];
    part.gridUnit = predefined.gridUnit;
    const auto end = std::find(predefined.stops.begin(), predefined.stops.end(), kTabStopsEnd);
    // The end mark is copied too: from 10, 20, -1 three entries go across, and whatever follows in
    // part stays. A set that fills the array has no end mark, so the iterator must not move past
    // the end.
    const auto copied = end == predefined.stops.end() ? end : end + 1;
    std::copy(predefined.stops.begin(), copied, part.stops.begin());
}

void loadTextView(std::size_t view, TextViewRecord& record, TabRecord* tabs) {
    const TextViewDefinition& definition = romdata::kTextViews[view];
    record = definition.record;
    if (tabs == nullptr) return;
    loadTabSet(definition.horizontalTabSet, tabs->horizontal);
    loadTabSet(definition.verticalTabSet, tabs->vertical);
}

}  // namespace views

using namespace kernel;
using namespace views;

const ModuleDescriptor textviewDescriptor = describeModule(kModuleKind, kAllMethodsLocked, textviewSlots);

Result textview_init(Instance instance, Argument argument) {
    return report(init(instance, argument), kInitName, instance, argument);
}

Result textview_install(Instance instance, Argument argument) {
    return report(setInstalled(instance, argument, kInstalled, TextviewCode::alreadyInstalled), kInstallName, instance,
                  argument);
}

Result textview_remove(Instance instance, Argument argument) {
    return report(setInstalled(instance, argument, 0, TextviewCode::notInstalledToRemove), kRemoveName, instance,
                  argument);
}

Result textview_error(Instance instance, Argument argument) {
    return report(TextviewCode::noOperation, kErrorName, instance, argument);
}

Result textview_getView(Instance instance, Argument argument) {
    return report(getView(instance, argument), kGetViewName, instance, argument);
}

// Rescans the whole list for each step, so the stops need not be sorted. With stops 100, 40, -2,
// 70, -1 and x = 50, n = 0 gives 70, n = 2 gives 100 and n = -1 gives 40.
std::int16_t textview_stepTab(const std::array<std::int16_t, kTabStops>& stops, std::int16_t n, std::int16_t x) {
    constexpr std::int16_t kNoStop = 32767;
    std::int16_t next = kNoStop;
    std::int16_t largest = 0;
    std::int16_t smallest = kNoStop;
    const auto end = std::find(stops.begin(), stops.end(), kTabStopsEnd);
    const auto each = [&](auto visit) {
        for (auto stop = stops.begin(); stop != end; ++stop) {
            if (*stop != kDeletedTabStop) visit(*stop);
        }
    };
    each([&](std::int16_t stop) {
        if (stop >= x) next = std::min(next, stop);
        largest = std::max(largest, stop);
        smallest = std::min(smallest, stop);
    });
    // The neighbouring stop of `from`, or the outermost stop when there is none.
    const auto stepRight = [&](std::int16_t from) {
        std::int16_t to = kNoStop;
        each([&](std::int16_t stop) {
            if (stop > from) to = std::min(to, stop);
        });
        // A stop at 32767 looks like none found, but largest is then 32767 too, so the answer is
        // the same.
        return to == kNoStop ? largest : to;
    };
    const auto stepLeft = [&](std::int16_t from) {
        std::int16_t to = -1;
        bool found = false;
        each([&](std::int16_t stop) {
            if (stop < from && (!found || stop > to)) {
                to = stop;
                found = true;
            }
        });
        return found ? to : smallest;
    };
    std::int16_t at = next;
    if (n > 0) {
        // When next lies right of x, reaching it already is the first step. With stops 40, 70, 100
        // one step from 50 ends at 70, while from 70 itself it goes on to 100.
        for (int step = next == x ? 0 : 1; step < n; ++step) at = stepRight(at);
    } else {
        // n is promoted to int before it is negated, so -32768 does not overflow.
        for (int step = 0; step < -n; ++step) at = stepLeft(at);
    }
    return at;
}

}  // namespace input
