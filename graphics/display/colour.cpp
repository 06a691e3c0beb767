/*
 * Holds two colours with one value per colour set, and a single current set that decides which
 * value is read or written. The internal functions check instance and argument and do the work;
 * thin wrappers pass each outcome to report under the operation's name. Init has to come first,
 * because install, remove, reading, writing and set changes are refused before it. Reading also
 * needs an install, while writing works without one.
 */
#include "graphics/display/colour.h"

namespace graphics {
namespace {

using namespace kernel;
namespace Code = ColourCode;

constexpr const char* kSource = "COLOUR";
constexpr OperationName kInitName{kSource, "Colour - Init"};
constexpr OperationName kInstallName{kSource, "Colour - Install"};
constexpr OperationName kRemoveName{kSource, "Colour - Remove"};
constexpr OperationName kErrorName{kSource, "Colour - Error"};
constexpr OperationName kGetColourName{kSource, "Colour - GetColour"};
constexpr OperationName kSetColourName{kSource, "Colour - SetColour"};
constexpr OperationName kChangeSetName{kSource, "Colour - ChangeSet"};

using ColourSets = std::array<ColourValue, kColourSets>;

constexpr ColourValue kWhite{255, 255, 255, 0};
constexpr ColourValue kBlack{0, 0, 0, 0};
// Set 2 is the inverted set.
constexpr std::array<ColourSets, 2> kBuiltInColours{{
    {kWhite, kWhite, kBlack, kWhite},
    {kBlack, kBlack, kWhite, kBlack},
}};

struct ColourRecord {
    std::int16_t state;  // -1 installed
    ColourSets values;
};

struct ColourModule {
    std::array<ColourRecord, 2> colours;
    std::int16_t initialised;  // -1 after Init
    std::uint8_t currentSet;
    // The colour that instance -1 resolves to. It is kWholeModule after init, install or remove,
    // so a colour must then be named once before -1 works.
    Instance current;
};

ColourModule module{};

bool isInitialised() { return module.initialised == -1; }

// Shared by install and remove. Passing it also makes the whole module current, which drops any
// colour selected before.
Result checkWholeModuleCall(Instance instance, Argument argument) {
    if (!isInitialised()) return Code::notInitialised;
    if (instance != kWholeModule) return Code::notWholeModule;
    if (argument != kNoArgument) return Code::argumentGiven;
    module.current = kWholeModule;
    return kDone;
}

Result init(Instance instance, Argument argument) {
    if (instance != kWholeModule) return Code::notWholeModule;
    if (argument != kNoArgument) return Code::argumentGiven;
    // A repeated init starts over: both colours become not installed with all values zero, and the
    // current set returns to 0.
    module = ColourModule{{}, -1, 0, kWholeModule};
    return kDone;
}

Result setInstalled(Instance instance, Argument argument, bool installed) {
    if (const Result refused = checkWholeModuleCall(instance, argument); refused != kDone) return refused;
    for (std::size_t colour = 0; colour < module.colours.size(); ++colour) {
        ColourRecord& record = module.colours[colour];
        record.state = installed ? -1 : 0;
        // Installing overwrites the values of all four sets, including those SetColour stored
        // earlier. Removing keeps the values and only clears the state. Neither touches the
        // current set.
        if (installed) record.values = kBuiltInColours[colour];
    }
    return kDone;
}

// The checks of GetColour and SetColour; on success the colour is the
// current instance and `record` its record.
Result selectColour(Instance instance, Argument argument, ColourRecord*& record) {
    if (!isInitialised()) return Code::notInitialised;
    if (instance == kWholeModule) return Code::wholeModuleRefused;
    if (instance == kCurrentInstance) {
        // The current instance may still be kWholeModule, which must not reach the array index
        // below.
        if (module.current != 0 && module.current != 1) return Code::noCurrentColour;
        instance = module.current;
    } else if (instance != 0 && instance != 1) {
        return Code::badColour;
    }
    // The selection happens before the argument check, so a call refused with noArgument still
    // changes what -1 means next time.
    module.current = instance;
    if (argument == kNoArgument) return Code::noArgument;
    record = &module.colours[static_cast<std::size_t>(instance)];
    return kDone;
}

Result getColour(Instance instance, Argument argument) {
    ColourRecord* record = nullptr;
    if (const Result refused = selectColour(instance, argument, record); refused != kDone) return refused;
    if (record->state != -1) return Code::notInstalled;
    // After an install, colour 0 reads as black while set 2 is current and as white in sets 0, 1
    // and 3; colour 1 is the reverse.
    recordAt<ColourValue>(argument) = record->values[module.currentSet];
    return kHandedBack;
}

Result setColour(Instance instance, Argument argument) {
    ColourRecord* record = nullptr;
    if (const Result refused = selectColour(instance, argument, record); refused != kDone) return refused;
    // Only the value in the current set changes; the other three keep theirs.
    record->values[module.currentSet] = recordAt<const ColourValue>(argument);
    return kDone;
}

Result changeSet(Instance instance, Argument argument) {
    if (!isInitialised()) return Code::notInitialised;
    if (instance != kWholeModule) return Code::notWholeModule;
    if (argument == kNoArgument) return Code::noArgument;
    const std::uint8_t set = recordAt<const std::uint8_t>(argument);
    // GetColour and SetColour index with currentSet unchecked, so this test is what keeps them
    // inside the four values: 3 passes, 4 is refused and the old set stays.
    if (set >= kColourSets) return Code::badSet;
    module.currentSet = set;
    return kDone;
}

// The numbers are what callers use: the sheet reads a colour through method 6 of module 60.
constexpr auto colourSlots = methodSlots<9>(colour_error, {
    {0, colour_init},
    {1, colour_install},
    {2, colour_remove},
    {6, colour_getColour},
    {7, colour_setColour},
    {8, colour_changeSet},
});

}  // namespace

const ModuleDescriptor colourDescriptor = describeModule(kModuleKind, kAllMethodsLocked, colourSlots);

Result colour_init(Instance instance, Argument argument) {
    return report(init(instance, argument), kInitName, instance, argument);
}

Result colour_install(Instance instance, Argument argument) {
    return report(setInstalled(instance, argument, true), kInstallName, instance, argument);
}

Result colour_remove(Instance instance, Argument argument) {
    return report(setInstalled(instance, argument, false), kRemoveName, instance, argument);
}

Result colour_error(Instance instance, Argument argument) {
    return report(Code::noOperation, kErrorName, instance, argument);
}

Result colour_getColour(Instance instance, Argument argument) {
    return report(getColour(instance, argument), kGetColourName, instance, argument);
}

Result colour_setColour(Instance instance, Argument argument) {
    return report(setColour(instance, argument), kSetColourName, instance, argument);
}

Result colour_changeSet(Instance instance, Argument argument) {
    return report(changeSet(instance, argument), kChangeSetName, instance, argument);
}

}  // namespace graphics
