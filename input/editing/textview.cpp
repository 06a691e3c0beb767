/*
 * Keeps an installed mark for each of the 24 text views. Calls arrive through the slot table; the
 * init and install entry points run a helper on one static state and pass its result code to
 * report under the operation's name. Install is refused until an init has succeeded, and each
 * later init clears the marks again.
 */
#include "input/editing/textview.h"

#include <array>

namespace input {
namespace {

using namespace kernel;
namespace Code = TextviewCode;

constexpr const char* kSource = "TEXTVIEW";
constexpr OperationName kInitName{kSource, "Textview - Init"};
constexpr OperationName kInstallName{kSource, "Textview - Install"};
constexpr OperationName kErrorName{kSource, "Textview - Error"};

constexpr std::int16_t kInitialised = -1;
constexpr std::int16_t kInstalled = -1;

struct TextviewState {
    std::int16_t initialised;
    std::int16_t currentView;  // kWholeModule: none
    std::array<std::int16_t, kTextViews> installed;
};

TextviewState textview{};

Result init(Instance instance, Argument argument) {
    // Cleared before the checks, so a refused init also leaves the module uninitialised.
    textview.initialised = 0;
    if (instance != kWholeModule) return Code::instanceNotWhole;
    if (argument != kNoArgument) return Code::argumentNotNone;
    textview.currentView = kWholeModule;
    textview.installed.fill(0);
    textview.initialised = kInitialised;
    return kDone;
}

Result install(Instance instance, Argument argument) {
    if (textview.initialised != kInitialised) return Code::notInitialised;
    if (argument != kNoArgument) return Code::argumentNotNone;
    if (instance == kWholeModule) {
        // Sets views that are already installed as well, without the alreadyInstalled answer that
        // a single view gets.
        textview.installed.fill(kInstalled);
        return kDone;
    }
    // Init leaves the current view at kWholeModule, which is negative, so naming the current
    // instance right after init ends in viewRange.
    const Instance view = instance == kCurrentInstance ? textview.currentView : instance;
    if (view < 0 || view >= static_cast<Instance>(kTextViews)) return Code::viewRange;
    std::int16_t& installed = textview.installed[static_cast<std::size_t>(view)];
    if (installed == kInstalled) return Code::alreadyInstalled;
    installed = kInstalled;
    return kDone;
}

constexpr auto textviewSlots = methodSlots<8>(textview_error, {{0, textview_init}, {1, textview_install}});

}  // namespace

const ModuleDescriptor textviewDescriptor = describeModule(kModuleKind, kAllMethodsLocked, textviewSlots);

Result textview_init(Instance instance, Argument argument) {
    return report(init(instance, argument), kInitName, instance, argument);
}

Result textview_install(Instance instance, Argument argument) {
    return report(install(instance, argument), kInstallName, instance, argument);
}

Result textview_error(Instance instance, Argument argument) {
    return report(Code::noOperation, kErrorName, instance, argument);
}

}  // namespace input
