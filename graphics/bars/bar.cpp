#include "graphics/bars/bar.h"

#include <array>

namespace graphics {
namespace {

using namespace kernel;
namespace Code = BarCode;

constexpr OperationName kInitName{"BAR", "Bar - Init"};
constexpr OperationName kErrorName{"BAR", "Bar - Error"};

bool ready = false;  // Init has run; the bars themselves come later

Result init(Instance instance, Argument argument) {
    ready = false;
    if (instance != kWholeModule) return Code::notWholeModule;
    if (argument != kNoArgument) return Code::argumentGiven;
    ready = true;
    return kDone;
}

constexpr auto barSlots = methodSlots<23>(bar_error, {{0, bar_init}, {15, bar_control}});

}  // namespace

const ModuleDescriptor barDescriptor = describeModule(kModuleKind, kAllMethodsLocked, barSlots);

Result bar_init(Instance instance, Argument argument) {
    return report(init(instance, argument), kInitName, instance, argument);
}

// Stand-in until the bars are drawn: a menu that names a bar builds
// without it.
Result bar_control(Instance, Argument) { return kDone; }

Result bar_error(Instance instance, Argument argument) {
    return report(Code::noOperation, kErrorName, instance, argument);
}

}  // namespace graphics
